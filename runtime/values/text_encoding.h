// Byte encodings of text: hexadecimal digits, URL escapes, and the changes
// between the run-time's single-byte Latin-1 texts and UTF-8.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/values/string_value.h"

// 2 x count hexadecimal digits, high nibble first; empty for count <= 0.
BasicString HexEncode(const void* bytes, int32_t count, bool upper);
// The byte whose high nibble is high and low nibble is low. Digits, a-f and
// A-F read as hexadecimal; any other character counts with its own code (the
// sum is cut to eight bits).
uint8_t HexPairToByte(char high, char low);

// Letters and digits stay; a byte 0x80-0xFF becomes the two lower-case escapes
// of its UTF-8 form ("%c3%a9"); every other byte one escape ("%20").
BasicString UrlEncode(TextView text);
// "%hh" gives its byte, '+' a space; a '%' without two hexadecimal digits is
// dropped with the character after it. The bytes are then read as UTF-8
// through Utf8ToLatin1.
BasicString UrlDecode(TextView text);
// Two- and three-byte UTF-8 sequences become their code point when it is below
// 256, else a space; other bytes of 0x80 and above are dropped. In place.
void Utf8ToLatin1(BasicString& s);
// Every byte of 0x80 and above becomes its two-byte UTF-8 sequence, for the
// window system, which takes UTF-8 (captions, message boxes). A zero byte ends
// the text.
std::string Latin1ToUtf8(TextView text);
