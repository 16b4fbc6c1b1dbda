#include "runtime/values/number_text.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

#include <double-conversion/double-conversion.h>

#include "runtime/values/number_convert.h"

namespace {

// ---- Ten significant digits -------------------------------------------------

constexpr int kDigits = 10;

// A 128-bit unsigned integer as two halves; enough for a 53-bit mantissa times
// 10^19 and for 10^9 shifted left by up to 91 bits.
struct Wide {
    uint64_t hi;
    uint64_t lo;
};

Wide Multiply(uint64_t a, uint64_t b) {
    const uint64_t aLo = a & 0xFFFFFFFFu, aHi = a >> 32;
    const uint64_t bLo = b & 0xFFFFFFFFu, bHi = b >> 32;
    const uint64_t loLo = aLo * bLo, hiLo = aHi * bLo, loHi = aLo * bHi, hiHi = aHi * bHi;
    const uint64_t middle = (loLo >> 32) + (hiLo & 0xFFFFFFFFu) + loHi;
    return {hiHi + (hiLo >> 32) + (middle >> 32), (middle << 32) | (loLo & 0xFFFFFFFFu)};
}

Wide ShiftLeft(uint64_t value, int shift) {  // 0 <= shift < 128
    if (shift == 0) return {0, value};
    if (shift >= 64) return {value << (shift - 64), 0};
    return {value >> (64 - shift), value << shift};
}

bool Less(Wide a, Wide b) { return a.hi < b.hi || (a.hi == b.hi && a.lo < b.lo); }

// floor((value + 2^(shift-1)) / 2^shift): division rounding halves up; 0 < shift < 128.
uint64_t DivideRoundingHalfUp(Wide value, int shift) {
    const Wide half = ShiftLeft(1, shift - 1);
    const uint64_t lo = value.lo + half.lo;
    const uint64_t hi = value.hi + half.hi + (lo < value.lo ? 1 : 0);
    if (shift >= 64) return hi >> (shift - 64);
    return (lo >> shift) | (hi << (64 - shift));
}

constexpr uint64_t kPow10[20] = {
    1ull,
    10ull,
    100ull,
    1000ull,
    10000ull,
    100000ull,
    1000000ull,
    10000000ull,
    100000000ull,
    1000000000ull,
    10000000000ull,
    100000000000ull,
    1000000000000ull,
    10000000000000ull,
    100000000000000ull,
    1000000000000000ull,
    10000000000000000ull,
    100000000000000000ull,
    1000000000000000000ull,
    10000000000000000000ull,
};

// 1e-9 .. 1e10 as doubles: index d + 9 holds 10^d. The negative powers are not
// exact; a guess made with them is checked on the integers afterwards.
constexpr double kPow10Double[20] = {1e-9, 1e-8, 1e-7, 1e-6, 1e-5, 1e-4, 1e-3, 1e-2, 1e-1, 1e0,
                                     1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10};

// The value rounded to ten significant digits (halves away from zero).
struct Rounded {
    char digits[kDigits];  // ASCII digits, first one not '0'
    int exponent;          // decimal exponent of the rounded value's first digit
};

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Five digits of n < 100000, leading zeros kept.
void WriteFiveDigits(uint32_t n, char* out) {
    const uint32_t low = n % 10000;
    out[0] = static_cast<char>('0' + n / 10000);
    std::memcpy(out + 1, kDigitPairs + 2 * (low / 100), 2);
    std::memcpy(out + 3, kDigitPairs + 2 * (low % 100), 2);
}

// Ten digits of n < 10^10, leading zeros kept: two independent halves.
void WriteTenDigits(uint64_t n, char* out) {
    WriteFiveDigits(static_cast<uint32_t>(n / 100000), out);
    WriteFiveDigits(static_cast<uint32_t>(n % 100000), out + 5);
}

// Exact integer rounding for 1e-9 <= a < 1e10, where nearly every number a
// program prints lies. Sets d, the exponent of the unrounded value.
void RoundModerate(double a, Rounded& r, int& d) {
    const uint64_t bits = std::bit_cast<uint64_t>(a);
    const int biased = static_cast<int>(bits >> 52);
    const uint64_t mantissa = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
    const int shift = 1075 - biased;  // a = mantissa / 2^shift; 19 <= shift <= 82 here

    // floor(log10(a)) is floor(b * log10(2)) or one more, b being the binary exponent.
    d = ((biased - 1023) * 1233) >> 12;
    if (d < 9 && a >= kPow10Double[d + 10]) ++d;
    // P = a * 10^(9-d) * 2^shift must reach 10^9 * 2^shift. A double power of ten
    // that lies below the true one can put d one too high: then step down.
    Wide scaled = Multiply(mantissa, kPow10[9 - d]);
    const Wide lowest = ShiftLeft(1953125, shift + 9);  // 10^9 * 2^shift, as 10^9 = 1953125 * 2^9
    if (Less(scaled, lowest)) {
        --d;
        scaled = Multiply(mantissa, kPow10[9 - d]);
    }
    const uint64_t n = DivideRoundingHalfUp(scaled, shift);  // 10^9 <= n <= 10^10
    if (n >= kPow10[10]) {
        std::memcpy(r.digits, "1000000000", kDigits);
        r.exponent = d + 1;
    } else {
        WriteTenDigits(n, r.digits);
        r.exponent = d;
    }
}

// Any other finite nonzero magnitude: the double-conversion library's counted
// digits are rounded half away from zero on the exact binary value.
void RoundGeneral(double a, Rounded& r) {
    char buffer[kDigits + 1];
    bool sign = false;
    int length = 0;
    int point = 0;
    double_conversion::DoubleToStringConverter::DoubleToAscii(
        a, double_conversion::DoubleToStringConverter::PRECISION, kDigits, buffer, sizeof buffer, &sign,
        &length, &point);
    for (int i = 0; i < kDigits; ++i) r.digits[i] = i < length ? buffer[i] : '0';
    r.exponent = point - 1;
}

char* WriteExponentForm(const Rounded& r, char* p) {
    *p++ = r.digits[0];
    *p++ = '.';
    int last = kDigits - 1;
    while (last > 0 && r.digits[last] == '0') --last;
    for (int i = 1; i <= last; ++i) *p++ = r.digits[i];
    *p++ = 'e';
    *p++ = r.exponent < 0 ? '-' : '+';
    const int e = r.exponent < 0 ? -r.exponent : r.exponent;  // at most 324
    *p++ = static_cast<char>('0' + e / 100);
    *p++ = static_cast<char>('0' + e / 10 % 10);
    *p++ = static_cast<char>('0' + e % 10);
    return p;
}

// decimals = 9 - d of the unrounded value; the rounded value may have one more
// integer digit (9999999999.7 gives 10000000000).
char* WriteFixedForm(const Rounded& r, int decimals, char* p) {
    const int integerDigits = r.exponent + 1;  // 0 when the value is below 1
    auto digitAt = [&](int i) { return i >= 0 && i < kDigits ? r.digits[i] : '0'; };
    if (integerDigits <= 0) {
        *p++ = '0';
    } else {
        for (int i = 0; i < integerDigits; ++i) *p++ = digitAt(i);
    }
    int last = decimals;  // fraction digits to keep
    while (last > 0 && digitAt(integerDigits + last - 1) == '0') --last;
    if (last > 0) {
        *p++ = '.';
        for (int i = 0; i < last; ++i) *p++ = digitAt(integerDigits + i);
    }
    return p;
}

// A whole number below 10^10 is its own ten-digit form: no rounding to do.
char* WriteWholeNumber(uint64_t n, char* p) {
    char digits[kDigits];
    WriteTenDigits(n, digits);
    int first = 0;
    while (first < kDigits - 1 && digits[first] == '0') ++first;
    std::memcpy(p, digits + first, static_cast<size_t>(kDigits - first));
    return p + (kDigits - first);
}

// ---- Reading numbers ---------------------------------------------------------

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int FormatNumber(double value, char* out) {
    char* p = out;
    if (std::isnan(value)) {
        std::memcpy(out, "nan", 4);
        return 3;
    }
    if (std::signbit(value)) *p++ = '-';
    const double a = std::fabs(value);
    if (a == 0) {
        *p++ = '0';
    } else if (std::isinf(a)) {
        std::memcpy(p, "inf", 3);
        p += 3;
    } else {
        if (a < 1e10 && a == static_cast<double>(static_cast<uint64_t>(a))) {
            p = WriteWholeNumber(static_cast<uint64_t>(a), p);
            *p = 0;
            return static_cast<int>(p - out);
        }
        Rounded r;
        int d = 0;  // exponent of the unrounded value's first digit
        if (a >= 1e-9 && a < 1e10) {
            RoundModerate(a, r, d);
        } else {
            RoundGeneral(a, r);
            d = a < 1 ? -10 : 10;  // only the form matters out here: always the exponent form
        }
        // The form is chosen on the unrounded value: fixed exactly when 0.1 <= a < 1e10.
        p = (d >= -1 && d <= 9) ? WriteFixedForm(r, 9 - d, p) : WriteExponentForm(r, p);
    }
    *p = 0;
    return static_cast<int>(p - out);
}

BasicString NumberToText(double value) {
    char text[kNumberTextMax + 1];
    FormatNumber(value, text);
    return BasicString(text);
}

BasicString FloatToText(float value) { return NumberToText(static_cast<double>(value)); }

BasicString IntToText(int32_t value) {
    char text[12];  // "-2147483648" and the terminator
    char* p = text + sizeof text;
    *--p = 0;
    // The magnitude as unsigned: -INT32_MIN does not fit an int32_t.
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    do {
        *--p = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) *--p = '-';
    return BasicString(p);
}

double TextToNumber(TextView text) {
    const char* p = text.text;
    const char* const end = p + std::max(text.length, 0);
    while (p < end && IsSpace(*p)) ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';

    // Digits with an optional point. Beside the scan, note the decimal exponent
    // of the first nonzero digit: it tells overflow from underflow below.
    const char* const start = p;
    int64_t digitCount = 0;
    bool nonZero = false;
    int64_t leadExponent = 0;
    int64_t integerDigits = 0;
    for (; p < end && IsDigit(*p); ++p, ++integerDigits) {
        if (!nonZero && *p != '0') {
            nonZero = true;
            leadExponent = -integerDigits;  // completed once the integer digits are counted
        }
    }
    if (nonZero) leadExponent += integerDigits - 1;
    digitCount = integerDigits;
    if (p < end && *p == '.') {
        ++p;
        for (int64_t place = 1; p < end && IsDigit(*p); ++p, ++place, ++digitCount) {
            if (!nonZero && *p != '0') {
                nonZero = true;
                leadExponent = -place;
            }
        }
    }
    if (digitCount == 0) return 0.0;  // no number here (a lone sign or point)

    // An exponent counts only with at least one digit: "2e" and "2e+" read as 2.
    int64_t exponent = 0;
    if (p < end && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        bool exponentNegative = false;
        if (q < end && (*q == '+' || *q == '-')) exponentNegative = *q++ == '-';
        if (q < end && IsDigit(*q)) {
            for (; q < end && IsDigit(*q); ++q) {
                if (exponent < 1000000000000) exponent = exponent * 10 + (*q - '0');  // saturates
            }
            if (exponentNegative) exponent = -exponent;
            p = q;
        }
    }

    double value = 0.0;
    const std::from_chars_result parsed = std::from_chars(start, p, value, std::chars_format::general);
    if (parsed.ec == std::errc::result_out_of_range) {
        value = (nonZero && leadExponent + exponent > 0) ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (parsed.ec != std::errc{}) {
        value = 0.0;
    }
    return negative ? -value : value;
}

int32_t TextToInt(TextView text) {
    const char* p = text.text;
    const char* const end = p + std::max(text.length, 0);
    while (p < end && IsSpace(*p)) ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    constexpr int64_t kLimit = int64_t{INT32_MAX} + 1;  // the magnitude of INT32_MIN
    int64_t magnitude = 0;
    for (; p < end && IsDigit(*p); ++p) {
        magnitude = std::min(magnitude * 10 + (*p - '0'), kLimit);  // clamps, never overflows
    }
    if (negative) return static_cast<int32_t>(-magnitude);
    return static_cast<int32_t>(std::min(magnitude, int64_t{INT32_MAX}));
}

namespace {

// FormatFixed writes into a block of 144 bytes: at most 143 characters.
constexpr int kFixedMax = 143;
// Larger widths or decimals cannot change the first 143 characters: no double
// has a nonzero decimal digit past the 1074th place, so more places only add
// zeros, and a width past the longest number plus 143 only adds spaces.
constexpr int kFixedDecimalsLimit = 1100;
constexpr int kFixedWidthLimit = 2000;

}  // namespace

BasicString FormatFixed(double width, double decimals, double value) {
    const int w = std::clamp(TruncateToInt(width), -kFixedWidthLimit, kFixedWidthLimit);
    // Negative decimals would make an invalid format: they count as none.
    const int places = std::clamp(TruncateToInt(decimals), 0, kFixedDecimalsLimit);
    // The longest: a minus, 309 integer digits, the point and the decimals.
    char number[1 + 309 + 1 + kFixedDecimalsLimit + 16];
    const std::to_chars_result written =
        std::to_chars(number, number + sizeof number, value, std::chars_format::fixed, places);
    if (written.ec != std::errc{}) return BasicString();
    const int length = static_cast<int>(written.ptr - number);

    // Padded with spaces to the width: on the left, or on the right for a
    // negative width (printf's '-' flag).
    char out[kFixedMax + 1];
    const int padding = std::max((w < 0 ? -w : w) - length, 0);
    int n = 0;
    auto put = [&](const char* bytes, int count) {
        count = std::min(count, kFixedMax - n);
        std::memcpy(out + n, bytes, static_cast<size_t>(count));
        n += count;
    };
    auto pad = [&] {
        const int count = std::min(padding, kFixedMax - n);
        std::memset(out + n, ' ', static_cast<size_t>(count));
        n += count;
    };
    if (w >= 0) pad();
    put(number, length);
    if (w < 0) pad();
    out[n] = 0;
    return BasicString(out);
}

namespace {

int OrderNumbers(double a, double b) { return (a > b) - (a < b); }

// Not-a-number is unordered: only "not equal" holds, as for numbers alone.
int CompareNumbers(Compare op, double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return op == Compare::NotEqual ? 1 : 0;
    return CompareOrder(op, OrderNumbers(a, b));
}

int OrderInts(int32_t a, int32_t b) { return (a > b) - (a < b); }

}  // namespace

int CompareTextNumber(Compare op, TextView text, double number) {
    return CompareNumbers(op, TextToNumber(text), number);
}
int CompareTextNumber(Compare op, TextView text, float number) {
    return CompareNumbers(op, TextToNumber(text), static_cast<double>(number));
}
int CompareTextNumber(Compare op, TextView text, int32_t number) {
    return CompareOrder(op, OrderInts(TextToInt(text), number));
}
int CompareNumberText(Compare op, double number, TextView text) {
    return CompareNumbers(op, number, TextToNumber(text));
}
int CompareNumberText(Compare op, float number, TextView text) {
    return CompareNumbers(op, static_cast<double>(number), TextToNumber(text));
}
int CompareNumberText(Compare op, int32_t number, TextView text) {
    return CompareOrder(op, OrderInts(number, TextToInt(text)));
}

int OrderTextNumber(TextView text, double number) { return OrderNumbers(TextToNumber(text), number); }
int OrderTextInt(TextView text, int32_t number) { return OrderInts(TextToInt(text), number); }
