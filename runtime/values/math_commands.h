// The numeric commands that are not plain operators: trigonometry in degrees,
// powers, remainders, roots, logarithms, minimum and maximum, the length of a
// number as text and a rectangle test. The random generator is in
// random_state.h.
#pragma once

#include <cstdint>

#include "runtime/values/random_state.h"

double SinDeg(double degrees);
double CosDeg(double degrees);
double TanDeg(double degrees);
double ArcSinDeg(double x);  // 90 from 1 up, -90 from -1 down: never not-a-number at the edges
double ArcCosDeg(double x);  // 0 from 1 up, 180 from -1 down
double ArcTan2Deg(double y, double x);  // -180 to 180

double Power(double base, double exponent);
// a % b with the sign of a; 0 when b is 0 (and when b is -1, where the
// quotient of the smallest integer would not fit).
int32_t IntMod(int32_t a, int32_t b);
double FloatMod(double x, double y);  // fmod; 0 when y is 0
double SquareRoot(double x);          // not-a-number for negative x
double NaturalLog(double x);

int32_t MinInt(int32_t a, int32_t b);
int32_t MaxInt(int32_t a, int32_t b);
double MinNumber(double a, double b);
double MaxNumber(double a, double b);

int32_t NumberTextLength(double value);  // length of NumberToText(value)
int32_t IntTextLength(int32_t value);    // length of IntToText(value)

// 1 when the rectangles share at least one pixel. A negative width or height
// extends left or up from x or y; 0 still covers one pixel.
int32_t BoxesOverlap(int32_t x1, int32_t y1, int32_t w1, int32_t h1, int32_t x2, int32_t y2, int32_t w2,
                     int32_t h2);

