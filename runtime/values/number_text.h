// Numbers as text and text as numbers. Every double that a program joins to a
// text goes through NumberToText's ten-digit rule, so files written by programs
// (MZA text above all) depend on it byte for byte.
#pragma once

#include <cstdint>

#include "runtime/values/string_value.h"

// Longest text FormatNumber writes, without the terminator.
inline constexpr int kNumberTextMax = 32;

// Writes the ten-digit form of value into out (room for kNumberTextMax + 1
// bytes), zero-terminates it and returns its length. The allocation-free core
// of NumberToText for writers of many numbers. Ten significant digits, halves
// rounded away from zero; fixed form for 0.1 <= |value| < 1e10, else the
// exponent form ("1.5e-007"). Infinities and not-a-number give "inf", "-inf"
// and "nan".
int FormatNumber(double value, char* out);

BasicString NumberToText(double value);
BasicString FloatToText(float value);  // widened to double first
BasicString IntToText(int32_t value);
// The longest leading decimal number (white space, sign, digits with a point,
// an exponent with at least one digit); 0 when there is none. No hexadecimal,
// no words, independent of the locale. Out of range: infinity or zero.
double TextToNumber(TextView text);
// The leading optionally signed decimal integer, held to the int32 range.
int32_t TextToInt(TextView text);
// printf's "%<width>.<decimals>f"; width and decimals truncated toward zero,
// negative decimals count as none, a negative width justifies left. The
// result is cut to its first 143 characters.
BasicString FormatFixed(double width, double decimals, double value);

// A text compared with a number is converted to a number first: TextToNumber
// against doubles and floats, TextToInt against integers. Results are 1 or 0.
int CompareTextNumber(Compare op, TextView text, double number);
int CompareTextNumber(Compare op, TextView text, float number);
int CompareTextNumber(Compare op, TextView text, int32_t number);
int CompareNumberText(Compare op, double number, TextView text);
int CompareNumberText(Compare op, float number, TextView text);
int CompareNumberText(Compare op, int32_t number, TextView text);
// Three-way forms: -1, 0 or 1 for text against number.
int OrderTextNumber(TextView text, double number);
int OrderTextInt(TextView text, int32_t number);
