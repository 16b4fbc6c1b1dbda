// Text encryption: Blowfish in ECB mode over zero-padded 8-byte blocks, each
// block's halves read and written as little-endian 32-bit words (the first four
// bytes are the left half). Cipher text travels as lower-case hexadecimal.
#pragma once

#include "runtime/values/string_value.h"

// 16 hexadecimal digits for every 8 bytes of plain (zero-padded); empty for an
// empty plain text. Only the first 72 key bytes count; an empty key acts as the
// one-byte key 0x00.
BasicString EncryptText(TextView key, TextView plain);
// The reverse: whole 16-digit blocks of hexadecimal (either case; a trailing
// partial block is ignored), deciphered up to the first zero byte.
BasicString DecryptText(TextView key, TextView hex);
