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
// of NumberToText for writers of many numbers.
int FormatNumber(double value, char* out);

BasicString NumberToText(double value);
BasicString FloatToText(float value);
BasicString IntToText(int32_t value);
double TextToNumber(TextView text);
int32_t TextToInt(TextView text);
// printf's "%<width>.<decimals>f"; width and decimals truncated toward zero.
// The result is limited to 143 characters.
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
