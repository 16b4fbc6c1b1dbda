#include "runtime/values/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string Text(double value) { return NumberToText(value).text; }

// The ten-digit rule worked out independently of the converter: the exact
// decimal digits come from the C library's printf (which prints the exact
// binary value), the rounding and layout are done here on strings.
std::string ReferenceText(double value) {
    if (std::isnan(value)) return "nan";
    const std::string sign = std::signbit(value) ? "-" : "";
    const double a = std::fabs(value);
    if (std::isinf(a)) return sign + "inf";
    if (a == 0) return sign + "0";

    // 41 significant digits decide the rounding unless printf's own rounding
    // at the 41st digit may have hidden the answer: a tail of exactly 5000...
    // (could be 4999...9 rounded up) or a run of nines carried into a new
    // power of ten. Then take every digit the double has.
    static char buffer[1200];
    std::snprintf(buffer, sizeof buffer, "%.40e", a);
    std::string digits = std::string(1, buffer[0]) + std::string(buffer + 2, 40);
    const std::string tail = digits.substr(10);
    if (tail == "5" + std::string(30, '0') || digits == "1" + std::string(40, '0')) {
        std::snprintf(buffer, sizeof buffer, "%.780e", a);
        digits = std::string(1, buffer[0]) + std::string(buffer + 2, 780);
    }
    const int exponent = std::atoi(std::strchr(buffer, 'e') + 1);  // of the unrounded value

    std::string head = digits.substr(0, 10);
    int roundedExponent = exponent;
    if (digits[10] >= '5') {  // half or more: away from zero
        int i = 9;
        while (i >= 0 && head[static_cast<size_t>(i)] == '9') head[static_cast<size_t>(i--)] = '0';
        if (i < 0) {
            head = "1000000000";
            ++roundedExponent;
        } else {
            ++head[static_cast<size_t>(i)];
        }
    }

    std::string out;
    if (exponent < -1 || exponent > 9) {
        std::string fraction = head.substr(1);
        while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
        char e[16];
        std::snprintf(e, sizeof e, "e%c%03d", roundedExponent < 0 ? '-' : '+', std::abs(roundedExponent));
        out = head.substr(0, 1) + "." + fraction + e;
    } else {
        // The rounded value as plain decimal text, then cut to 9 - exponent places.
        std::string integer;
        std::string fraction;
        if (roundedExponent < 0) {
            integer = "0";
            fraction = std::string(static_cast<size_t>(-roundedExponent - 1), '0') + head;
        } else {
            const std::string padded = head + std::string(20, '0');
            integer = padded.substr(0, static_cast<size_t>(roundedExponent + 1));
            fraction = padded.substr(static_cast<size_t>(roundedExponent + 1));
        }
        fraction.resize(static_cast<size_t>(9 - exponent), '0');
        while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
        out = fraction.empty() ? integer : integer + "." + fraction;
    }
    return sign + out;
}

}  // namespace

TEST(NumberToText, TenDigitRuleCases) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        // Plain fixed form.
        {2.5, "2.5"},
        {-0.25, "-0.25"},
        {100, "100"},
        {0.5, "0.5"},
        {1, "1"},
        {123.456, "123.456"},
        {1234567.125, "1234567.125"},
        {3.14159265358979, "3.141592654"},
        {0.123456789012, "0.123456789"},
        {1234567890.4, "1234567890"},
        {-2147483648.0, "-2147483648"},
        // Zeros, signs and the values with no digits.
        {0.0, "0"},
        {-0.0, "-0"},
        {kInf, "inf"},
        {-kInf, "-inf"},
        {kNaN, "nan"},
        // Exact halves go away from zero, where printf would go to even.
        {1234567890.5, "1234567891"},
        {-1234567890.5, "-1234567891"},
        {1234567891.5, "1234567892"},
        {123456789.25, "123456789.3"},
        {0.00018310546875, "1.831054688e-004"},
        {12345678905.0, "1.234567891e+010"},
        {-12345678905.0, "-1.234567891e+010"},
        {98765432125000.0, "9.876543213e+013"},
        // The form is chosen on the unrounded value: fixed exactly for 0.1 <= |v| < 1e10.
        {0.1, "0.1"},
        {std::nextafter(0.1, 0.0), "1.e-001"},
        {0.09999999999, "9.999999999e-002"},
        {0.099999999999, "1.e-001"},
        {0.99999999999, "1"},
        {0.999999999949, "0.9999999999"},
        {9999999999.7, "10000000000"},
        {-9999999999.7, "-10000000000"},
        {9999999999.4, "9999999999"},
        {std::nextafter(1e10, 0.0), "10000000000"},
        {1e9, "1000000000"},
        {1e10, "1.e+010"},
        {12345678901.0, "1.23456789e+010"},
        // Exponent form; the exponent printed is that of the rounded value.
        {0.05, "5.e-002"},
        {0.01, "1.e-002"},
        {1e-5, "1.e-005"},
        {1.5e-7, "1.5e-007"},
        {9.9999999999e-3, "1.e-002"},
        {1e-6, "1.e-006"},
        {1e100, "1.e+100"},
        {-1e-100, "-1.e-100"},
        {1.7976931348623157e308, "1.797693135e+308"},
        {2.2250738585072014e-308, "2.225073859e-308"},
        {5e-324, "4.940656458e-324"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Text(c.value), c.text) << "value " << c.value;
        char out[kNumberTextMax + 1];
        EXPECT_EQ(FormatNumber(c.value, out), static_cast<int>(std::strlen(c.text)));
        EXPECT_STREQ(out, c.text);
    }
}

TEST(NumberToText, SingleFloatsAreWidenedFirst) {
    EXPECT_STREQ(FloatToText(0.1f).text, "0.1000000015");
    EXPECT_STREQ(FloatToText(-37.5f).text, "-37.5");
    EXPECT_STREQ(FloatToText(1e-3f).text, "1.000000047e-003");
    EXPECT_STREQ(FloatToText(16777216.0f).text, "16777216");
}

// Against the reference over many doubles of every kind a program makes:
// exact halves, neighbours of powers of ten, widened floats, short decimals,
// arbitrary bit patterns.
TEST(NumberToText, MatchesAnExactReference) {
    std::vector<double> values;
    std::mt19937_64 random(20240611);

    // Exact halves at the tenth digit: odd X times 5^j has 11 digits ending in 5,
    // so X / 2^j has exactly that decimal expansion.
    uint64_t five = 1;
    for (int j = 0; j <= 14; ++j, five *= 5) {
        const uint64_t low = 10000000000ull / five + 1;
        const uint64_t high = 100000000000ull / five;
        for (int i = 0; i < 40 && low < high; ++i) {
            const uint64_t x = (low + random() % (high - low)) | 1;
            if (x * five >= 100000000000ull) continue;
            values.push_back(std::ldexp(static_cast<double>(x), -j));
        }
    }
    // Large exact halves: eleven digits ending in 5, times a power of ten.
    for (int q = 0; q <= 4; ++q) {
        for (int i = 0; i < 40; ++i) {
            const uint64_t head = (1000000000ull + random() % 9000000000ull) * 10 + 5;
            values.push_back(static_cast<double>(head) * std::pow(10.0, q));
        }
    }
    // Powers of ten and their neighbours.
    for (int e = -30; e <= 30; ++e) {
        const double p = std::pow(10.0, e);
        double below = p;
        double above = p;
        for (int i = 0; i < 3; ++i) {
            below = std::nextafter(below, 0.0);
            above = std::nextafter(above, kInf);
            values.insert(values.end(), {below, above});
        }
        values.push_back(p);
    }
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < 2500; ++i) {
        // Model coordinates as widened floats, every form, short decimals.
        values.push_back(static_cast<double>(static_cast<float>(unit(random) * 200 - 100)));
        values.push_back(std::pow(10.0, unit(random) * 26 - 13));
        values.push_back(static_cast<double>(random() % 100000000) / std::pow(10.0, random() % 12));
        if (i % 4 != 0) continue;
        // Any finite bit pattern (slow for the reference: few of them).
        double any;
        do {
            const uint64_t bits = random();
            std::memcpy(&any, &bits, sizeof any);
        } while (!std::isfinite(any));
        values.push_back(any);
    }

    int failures = 0;
    for (const double v : values) {
        for (const double signedValue : {v, -v}) {
            char out[kNumberTextMax + 1];
            const int length = FormatNumber(signedValue, out);
            const std::string expected = ReferenceText(signedValue);
            if (out != expected || length != static_cast<int>(expected.size())) {
                ADD_FAILURE() << "value " << signedValue << ": got " << out << ", expected " << expected;
                if (++failures > 10) return;
            }
        }
    }
}

TEST(IntToText, DecimalDigitsWithAMinus) {
    const struct {
        int32_t value;
        const char* text;
    } cases[] = {
        {0, "0"}, {-7, "-7"}, {7, "7"}, {10, "10"}, {-100, "-100"}, {INT32_MAX, "2147483647"},
        {INT32_MIN, "-2147483648"},
    };
    for (const auto& c : cases) EXPECT_STREQ(IntToText(c.value).text, c.text) << c.value;
}

TEST(TextToNumber, LongestLeadingDecimalNumber) {
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"12.5", 12.5},
        {"  \t\n-3e2xyz", -300},
        {"+.5e-1", 0.05},
        {"5.", 5},
        {".5", 0.5},
        {"12abc", 12},
        {"1e", 1},  // an e with no digits is not part of the number
        {"1e+", 1},
        {"1E3", 1000},
        {"2.5e+2.5", 250},
        {"0x1A", 0},  // no hexadecimal
        {"inf", 0},   // no words
        {"nan", 0},
        {"-infinity", 0},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {".", 0},
        {"+-1", 0},
        {"- 1", 0},
        {"0.1000000015", 0.1000000015},
        {"1234567890.5", 1234567890.5},
        {"1e-310", 1e-310},  // subnormal, still in range
        {"1e400", kInf},
        {"-1e400", -kInf},
        {"1e-400", 0},
        {"1e99999999999999999999", kInf},
        {"0e99999999999999999999", 0},
        {"0.0000000000000000000000000000000000000000001e+43", 1},
        {"100000000000000000000000000000000000000000000e-44", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(TextToNumber(c.text), c.value) << '"' << c.text << '"';

    EXPECT_TRUE(std::signbit(TextToNumber("-1e-400")));
    EXPECT_TRUE(std::signbit(TextToNumber("-0")));
    // A counted text ends at its length, terminated or not.
    EXPECT_EQ(TextToNumber(TextView("123456", 3)), 123);
    EXPECT_EQ(TextToNumber(TextView("1e5", 2)), 1);
}

TEST(TextToNumber, ReadsBackEveryTenDigitText) {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < 2000; ++i) {
        const double v = std::pow(10.0, unit(random) * 40 - 20) * (i % 2 ? -1 : 1);
        const BasicString text = NumberToText(v);
        EXPECT_EQ(NumberToText(TextToNumber(text)), text) << text.text;
    }
}

TEST(TextToInt, OptionallySignedDecimalInteger) {
    const struct {
        const char* text;
        int32_t value;
    } cases[] = {
        {"12abc", 12},
        {"  -42", -42},
        {"+7", 7},
        {"12.9", 12},
        {"1e5", 1},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {"0x10", 0},
        {"2147483647", INT32_MAX},
        {"2147483648", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"-2147483649", INT32_MIN},
        {"99999999999999999999999999", INT32_MAX},
        {"-99999999999999999999999999", INT32_MIN},
    };
    for (const auto& c : cases) EXPECT_EQ(TextToInt(c.text), c.value) << '"' << c.text << '"';
    EXPECT_EQ(TextToInt(TextView("98765", 2)), 98);
}

TEST(FormatFixed, AsPrintfFixedPoint) {
    const struct {
        double width;
        double decimals;
        double value;
        const char* text;
    } cases[] = {
        {8, 3, 3.14159, "   3.142"},
        {-8, 3, 3.14159, "3.142   "},  // a negative width justifies left
        {0, 2, -1.5, "-1.50"},
        {8.9, 2.9, 2.0, "    2.00"},  // both truncated toward zero
        {0, 0, 2.5, "2"},             // printf's halves: to even on the exact value
        {0, 1, 0.25, "0.2"},
        {0, 2, 1.005, "1.00"},  // 1.005 is a little below itself in binary
        {0, -3, 3.7, "4"},      // negative decimals count as none
        {3, -0.5, 9.99, " 10"},
        {0, 3, -0.0, "-0.000"},
        {6, 1, kInf, "   inf"},
        {0, 2, 1e20, "100000000000000000000.00"},
        {0, 5, 5e-324, "0.00000"},
        {kNaN, kNaN, 1.25, "1"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(FormatFixed(c.width, c.decimals, c.value).text, c.text)
            << c.width << ", " << c.decimals << ", " << c.value;
    }
}

TEST(FormatFixed, AgreesWithPrintfWithinTheLimit) {
    std::mt19937_64 random(99);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < 3000; ++i) {
        const int width = static_cast<int>(random() % 61) - 30;
        const int decimals = static_cast<int>(random() % 20);
        const double value = (unit(random) - 0.5) * std::pow(10.0, unit(random) * 30 - 15);
        char format[32];
        char expected[256];
        std::snprintf(format, sizeof format, "%%%d.%df", width, decimals);
        std::snprintf(expected, sizeof expected, format, value);
        ASSERT_STREQ(FormatFixed(width, decimals, value).text, expected) << format << " " << value;
    }
}

// One block of 144 bytes holds the result: longer output is cut to its first
// 143 characters, whatever the width and decimals asked for.
TEST(FormatFixed, LongResultsAreCutTo143Characters) {
    const std::string many = FormatFixed(0, 200, 1.0 / 3).text;
    EXPECT_EQ(many.size(), 143u);
    EXPECT_EQ(many.substr(0, 12), "0.3333333333");

    const std::string wide = FormatFixed(1e12, 2, 1).text;
    EXPECT_EQ(wide, std::string(143, ' '));
    const std::string left = FormatFixed(-1e12, 2, 1).text;
    EXPECT_EQ(left, "1.00" + std::string(139, ' '));

    char expected[2048];
    std::snprintf(expected, sizeof expected, "%.300f", 1e300);
    EXPECT_EQ(std::string(FormatFixed(0, 1e9, 1e300).text), std::string(expected, 143));
    std::snprintf(expected, sizeof expected, "%.1074f", 5e-324);
    EXPECT_EQ(std::string(FormatFixed(-20, 5000, -5e-324).text), "-" + std::string(expected, 142));
}

TEST(TextNumberComparison, TextIsConvertedToTheNumbersKind) {
    const auto Equal = Compare::Equal;
    EXPECT_EQ(CompareTextNumber(Equal, "12abc", int32_t{12}), 1);
    EXPECT_EQ(CompareTextNumber(Equal, "abc", int32_t{0}), 1);
    EXPECT_EQ(CompareTextNumber(Equal, "abc", 0.0), 1);
    // Against an integer the text is read as an integer: its fraction is lost.
    EXPECT_EQ(CompareTextNumber(Equal, "12.7", int32_t{12}), 1);
    EXPECT_EQ(CompareTextNumber(Equal, "12.7", 12.0), 0);
    // Against a single float the text meets the widened float, not the decimal.
    EXPECT_EQ(CompareTextNumber(Equal, "0.1", 0.1f), 0);
    EXPECT_EQ(CompareTextNumber(Equal, "0.100000001490116119384765625", 0.1f), 1);
    EXPECT_EQ(CompareNumberText(Equal, 0.5f, " 0.5"), 1);
}

TEST(TextNumberComparison, EveryOperatorBothWays) {
    const struct {
        Compare op;
        int less, equal, greater;  // results for text 1 against the numbers 2, 1 and 0
    } cases[] = {
        {Compare::Equal, 0, 1, 0},     {Compare::NotEqual, 1, 0, 1},     {Compare::Less, 1, 0, 0},
        {Compare::Greater, 0, 0, 1},   {Compare::LessEqual, 1, 1, 0},    {Compare::GreaterEqual, 0, 1, 1},
    };
    for (const auto& c : cases) {
        const int results[3] = {c.less, c.equal, c.greater};
        for (int i = 0; i < 3; ++i) {
            const int n = 2 - i;
            EXPECT_EQ(CompareTextNumber(c.op, "1", static_cast<double>(n)), results[i]);
            EXPECT_EQ(CompareTextNumber(c.op, "1", static_cast<float>(n)), results[i]);
            EXPECT_EQ(CompareTextNumber(c.op, "1", int32_t{n}), results[i]);
            // The number on the left: the order turns round.
            const int mirrored = 2 - n;
            EXPECT_EQ(CompareNumberText(c.op, static_cast<double>(mirrored), "1"), results[i]);
            EXPECT_EQ(CompareNumberText(c.op, static_cast<float>(mirrored), "1"), results[i]);
            EXPECT_EQ(CompareNumberText(c.op, int32_t{mirrored}, "1"), results[i]);
        }
    }
}

TEST(TextNumberComparison, NotANumberIsUnordered) {
    for (const Compare op : {Compare::Equal, Compare::Less, Compare::Greater, Compare::LessEqual,
                             Compare::GreaterEqual}) {
        EXPECT_EQ(CompareTextNumber(op, "1", kNaN), 0);
        EXPECT_EQ(CompareNumberText(op, kNaN, "1"), 0);
    }
    EXPECT_EQ(CompareTextNumber(Compare::NotEqual, "1", kNaN), 1);
    EXPECT_EQ(OrderTextNumber("1", kNaN), 0);
}

TEST(TextNumberComparison, ThreeWayForms) {
    EXPECT_EQ(OrderTextNumber("2.5", 3.0), -1);
    EXPECT_EQ(OrderTextNumber("2.5", 2.5), 0);
    EXPECT_EQ(OrderTextNumber("2.5", -1e300), 1);
    EXPECT_EQ(OrderTextNumber("-0", 0.0), 0);
    EXPECT_EQ(OrderTextInt("2.5", 2), 0);
    EXPECT_EQ(OrderTextInt("-2147483649", INT32_MIN), 0);  // clamped
    EXPECT_EQ(OrderTextInt("x", -1), 1);
    EXPECT_EQ(OrderTextInt("9", 10), -1);
}
