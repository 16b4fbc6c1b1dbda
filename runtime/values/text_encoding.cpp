/*
 * Converts between byte texts and their encodings: hexadecimal digits, URL escapes, and Latin-1
 * and UTF-8. Each BasicString result is built the same way: the output size is measured or
 * bounded, ReserveFresh reserves it once, bytes are written through the text pointer, and Finish
 * then sets the length and terminator. UrlDecode passes its bytes through Utf8ToLatin1, so
 * decoding what UrlEncode made gives back the original bytes. Latin1ToUtf8 builds a std::string
 * instead.
 */
#include "runtime/values/text_encoding.h"

namespace {

const char kLowerDigits[] = "0123456789abcdef";
const char kUpperDigits[] = "0123456789ABCDEF";

// 0-15 for a hexadecimal digit of either case, else -1.
int HexValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Only ASCII letters and digits count here, whatever the locale.
bool IsAlphanumeric(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A new value with room for size bytes (size > 0) and its length still 0, or
// false when a value cannot hold that many.
bool ReserveFresh(BasicString& s, int64_t size) { return size <= 0 || StringReserve(s, size, false); }

// Sets the length and terminator once the bytes are written; length must lie within the reserved
// room.
void Finish(BasicString& s, int64_t length) {
    if (s.capacity == 0) return;  // still the shared empty text: nothing to write
    s.length = static_cast<int32_t>(length);
    s.text[length] = 0;
}

// Writes '%' and two lower-case digits and advances w by 3; for example, byte 0x20 gives "%20".
// The caller must have counted these 3 bytes.
void PutEscape(char* out, int64_t& w, unsigned char byte) {
    out[w++] = '%';
    out[w++] = kLowerDigits[byte >> 4];
    out[w++] = kLowerDigits[byte & 15];
}

}  // namespace

BasicString HexEncode(const void* bytes, int32_t count, bool upper) {
    BasicString result;
    // The product is taken in 64 bits, so a large count cannot overflow before the reserve refuses
    // it.
    if (count <= 0 || !ReserveFresh(result, int64_t{count} * 2)) return result;
    const char* digits = upper ? kUpperDigits : kLowerDigits;
    const unsigned char* in = static_cast<const unsigned char*>(bytes);
    for (int64_t i = 0; i < count; ++i) {
        // High nibble first: byte 0xAB gives 'a' then 'b', or 'A' then 'B'.
        result.text[2 * i] = digits[in[i] >> 4];
        result.text[2 * i + 1] = digits[in[i] & 15];
    }
    Finish(result, int64_t{count} * 2);
    return result;
}

uint8_t HexPairToByte(char high, char low) {
    const auto nibble = [](char c) {
        const unsigned char code = static_cast<unsigned char>(c);
        const int value = HexValue(code);
        // A character that is not a hex digit counts with its own code, so ('1','g') gives 16 +
        // 103 = 119.
        return value >= 0 ? value : code;
    };
    // The mask cuts the sum to eight bits: ('g','0') is 1648, which is kept as 112.
    return static_cast<uint8_t>((nibble(high) * 16 + nibble(low)) & 0xFF);
}

BasicString UrlEncode(TextView text) {
    const unsigned char* in = reinterpret_cast<const unsigned char*>(text.text);
    const int32_t n = text.length > 0 ? text.length : 0;
    int64_t size = 0;  // measured first: one allocation of the exact size
    // Each byte counts as it will be written, so "a b" needs 1 + 3 + 1 = 5 bytes.
    for (int32_t i = 0; i < n; ++i) size += IsAlphanumeric(in[i]) ? 1 : in[i] >= 0x80 ? 6 : 3;
    BasicString result;
    if (size == 0 || !ReserveFresh(result, size)) return result;
    int64_t w = 0;
    for (int32_t i = 0; i < n; ++i) {
        const unsigned char c = in[i];
        if (IsAlphanumeric(c)) {
            result.text[w++] = static_cast<char>(c);
        } else if (c >= 0x80) {
            // The UTF-8 form of the Latin-1 code point c.
            PutEscape(result.text, w, c > 0xBF ? 0xC3 : 0xC2);
            // Byte 0xE9 gives 0xC3 and then (0x29 | 0x80) = 0xA9, which is "%c3%a9".
            PutEscape(result.text, w, static_cast<unsigned char>((c & 0x3F) | 0x80));
        } else {
            PutEscape(result.text, w, c);
        }
    }
    Finish(result, w);
    return result;
}

BasicString UrlDecode(TextView text) {
    const unsigned char* in = reinterpret_cast<const unsigned char*>(text.text);
    const int32_t n = text.length > 0 ? text.length : 0;
    BasicString result;
    // Decoding never makes the text longer, so n bytes of room are enough.
    if (n == 0 || !ReserveFresh(result, n)) return result;
    int64_t w = 0;
    for (int64_t r = 0; r < n;) {
        const unsigned char c = in[r];
        if (c == '%') {
            // The test n - r > 2 makes sure both digits lie inside the text before they are read.
            if (n - r > 2 && HexValue(in[r + 1]) >= 0 && HexValue(in[r + 2]) >= 0) {
                result.text[w++] = static_cast<char>(HexValue(in[r + 1]) * 16 + HexValue(in[r + 2]));
                r += 3;
            } else {
                r += 2;  // the '%' and the character after it (if any) are dropped
            }
        } else {
            result.text[w++] = c == '+' ? ' ' : static_cast<char>(c);
            r += 1;
        }
    }
    Finish(result, w);
    // The decoded bytes are read as UTF-8, so "%c3%a9" ends as the single byte 0xE9.
    Utf8ToLatin1(result);
    return result;
}

void Utf8ToLatin1(BasicString& s) {
    const int32_t n = s.length;
    if (n <= 0) return;
    unsigned char* b = reinterpret_cast<unsigned char*>(s.text);
    int32_t w = 0;
    for (int32_t r = 0; r < n;) {
        const unsigned char c = b[r];
        int code = -1;  // -1: the byte is dropped
        int taken = 1;
        if (c < 0x80) {
            code = c;
        } else if ((c & 0xE0) == 0xC0 && n - r > 1) {
            // The bytes C3 A9 give (3 << 6) | 0x29 = 233.
            code = ((c & 0x1F) << 6) | (b[r + 1] & 0x3F);
            taken = 2;
        } else if ((c & 0xF0) == 0xE0 && n - r > 2) {
            code = ((c & 0x0F) << 12) | ((b[r + 1] & 0x3F) << 6) | (b[r + 2] & 0x3F);
            taken = 3;
        }
        // The bytes E2 82 AC give 0x20AC, which is above 255, so they become one space.
        if (code >= 0) b[w++] = static_cast<unsigned char>(code < 256 ? code : ' ');
        r += taken;
    }
    // w never passes r, so the in-place writes never overtake unread bytes, and the terminator at
    // w <= n fits.
    b[w] = 0;
    s.length = w;
}

std::string Latin1ToUtf8(TextView text) {
    std::string utf8;
    utf8.reserve(static_cast<size_t>(text.length > 0 ? text.length : 0));
    // The loop stops at the first zero byte, even when length says there is more.
    for (int32_t i = 0; i < text.length && text.text[i] != 0; ++i) {
        const auto c = static_cast<unsigned char>(text.text[i]);
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else {
            // Byte 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}
