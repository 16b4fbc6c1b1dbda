// The text commands of generated code: cutting, stripping, case, searching and
// replacing. Positions are 0-based byte positions. Out-of-range positions and
// counts are never errors: they give the empty value, -1 or 0. Results are new
// values unless the command works on a value in place.
#pragma once

#include <cstdint>

#include "runtime/values/string_value.h"

// count bytes from start; count < 0 means up to the end. Empty when start is
// outside the text or nothing remains.
BasicString SubText(TextView text, int32_t start, int32_t count);
// The text without its trailing (leading) run of bytes that occur in set.
BasicString StripTrailingChars(TextView text, TextView set);
BasicString StripLeadingChars(TextView text, TextView set);
// Only A-Z and a-z change, whatever locale the program has selected.
BasicString ToUpperCopy(TextView text);
BasicString ToLowerCopy(TextView text);
void UpperInPlace(BasicString& s);
void LowerInPlace(BasicString& s);
// The same bytes but for the case of A-Z and a-z (names of pack entries,
// settings sections and keys, file extensions), whatever the locale.
bool EqualIgnoringCase(TextView left, TextView right);
bool EndsWithIgnoringCase(TextView text, TextView ending);
// Orders as if A-Z were a-z: negative, 0 or positive (byte values, a shorter
// text first when it starts the longer).
int32_t CompareIgnoringCase(TextView left, TextView right);
// The letter in lower case when it is one of A-Z, else the byte itself.
char LowerAsciiLetter(char c);

// First occurrence of pattern beginning at or after start (a negative start
// searches from 0); -1 when none, when start is at or past the end, or when
// pattern is empty.
int32_t FindText(TextView text, TextView pattern, int32_t start);
// Last occurrence beginning at or before start; start < 0 means the last
// position where pattern fits. -1 when none or when pattern is empty.
int32_t FindTextBackward(TextView text, TextView pattern, int32_t start);
// Every occurrence of find replaced. After a replacement of a different length
// the search resumes len(find) - 1 bytes before the end of the inserted text,
// so a match formed by the replacement and its surroundings is replaced too.
BasicString ReplaceAll(TextView text, TextView find, TextView replacement);

// The first byte of a zero-terminated text that occurs (does not occur) in
// set, or null when there is none.
const char* FindFirstOf(const char* text, const char* set);
const char* FindFirstNotOf(const char* text, const char* set);

// A one-byte value holding the low eight bits of code (length 1 even for 0).
BasicString CharToText(int32_t code);
// The byte (0-255) at position; 0 outside the text.
int32_t CodeAt(TextView text, int32_t position);
// The first byte of a zero-terminated text; 0 for the empty text.
int32_t FirstCode(const char* text);
// Removes the trailing run of bytes 0 to 31 from the value itself.
void StripTrailingControls(BasicString& s);
