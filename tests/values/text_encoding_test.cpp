/*
 * Checks the byte encodings. HexEncode writes hexadecimal in both cases, and HexPairToByte reads
 * digit and non-digit characters. UrlEncode escapes every byte except ASCII letters and digits as
 * '%' plus lower-case hex of its UTF-8 form, and UrlDecode reverses this back to Latin-1.
 * Utf8ToLatin1 converts in place and Latin1ToUtf8 converts to a std::string, including what each
 * does with truncated or out-of-range input. Round trips run over all 256 byte values.
 */
#include "runtime/values/text_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Bytes(const BasicString& s) { return std::string(s.text, static_cast<size_t>(s.length)); }

TextView View(const std::string& s) { return TextView(s.data(), static_cast<int32_t>(s.size())); }

}  // namespace

TEST(TextEncoding, HexEncodeBothCases) {
    const unsigned char bytes[] = {0x00, 0x0F, 0xAB, 0xFF};
    EXPECT_EQ(Bytes(HexEncode(bytes, 4, true)), "000FABFF");
    EXPECT_EQ(Bytes(HexEncode(bytes, 4, false)), "000fabff");
    EXPECT_EQ(Bytes(HexEncode(bytes, 1, false)), "00");
    // A zero or negative count gives the shared empty text.
    for (int32_t count : {0, -1}) {
        const BasicString none = HexEncode(bytes, count, true);
        EXPECT_EQ(none.length, 0);
        EXPECT_EQ(none.text, SharedEmptyText);
    }
}

TEST(TextEncoding, HexPairToByte) {
    struct Case {
        char high, low;
        uint8_t expected;
    };
    // Each character's code is combined as is and then cut to eight bits. For example, 'g' is
    // 0x67, so as the high half it becomes 0x670, and cutting that leaves 0x70.
    const Case cases[] = {
        {'4', '1', 0x41}, {'f', 'F', 0xFF}, {'A', '0', 0xA0}, {'0', '9', 0x09}, {'c', '3', 0xC3},
        // Other characters count with their own code, cut to eight bits.
        {'0', 'g', 0x67}, {'g', '0', 0x70}, {'\xff', '0', 0xF0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HexPairToByte(c.high, c.low), c.expected) << c.high << c.low;
    }
}

TEST(TextEncoding, UrlEncodeCases) {
    struct Case {
        std::string text, expected;
    };
    // Bytes 0x80 to 0xBF become "c2" plus the byte, and 0xC0 to 0xFF become "c3" plus the byte
    // minus 0x40. For example, 0xE9 gives %c3%a9. Even "-_.~/" are escaped.
    const Case cases[] = {
        {"a b", "a%20b"},
        {"\xe9", "%c3%a9"},
        {"\x80", "%c2%80"},
        {"\xbf", "%c2%bf"},
        {"\xc0", "%c3%80"},
        {"\xff", "%c3%bf"},
        {"AZaz09", "AZaz09"},
        {"-_.~/", "%2d%5f%2e%7e%2f"},
        {"\n", "%0a"},
        {std::string("a\0", 2), "a%00"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Bytes(UrlEncode(View(c.text))), c.expected) << c.text;
}

TEST(TextEncoding, UrlDecodeCases) {
    struct Case {
        std::string text, expected;
    };
    // A '+' reads as a space. Characters that are not hex digits are combined as in HexPairToByte.
    // For example, "%4g" is 0x40 | 0x67 = 0x67, which is 'g'.
    const Case cases[] = {
        {"a+b%41", "a bA"},
        {"%", ""},           // a '%' at the very end is dropped
        {"ab%", "ab"},
        {"%4", ""},          // dropped with the one character after it
        {"%4g1", "g1"},
        {"%zz", "z"},
        {"%c3%a9", "\xe9"},
        {"%C3%A9", "\xe9"},
        {"caf%c3%a9!", "caf\xe9!"},
        {"%e2%82%ac", " "},  // beyond Latin-1
        {"%e9", ""},         // a lone lead byte is dropped
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Bytes(UrlDecode(View(c.text))), c.expected) << c.text;
}

// Encoding and then decoding must restore all 256 bytes, zero included.
TEST(TextEncoding, UrlRoundTripOfEveryByte) {
    std::string all;
    for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
    const BasicString encoded = UrlEncode(View(all));
    EXPECT_EQ(Bytes(UrlDecode(encoded)), all);
}

TEST(TextEncoding, Utf8ToLatin1Cases) {
    struct Case {
        std::string text, expected;
    };
    // Two-byte forms decode to Latin-1, code points above 0xFF become a space, and truncated or
    // stray bytes are dropped. In the last row, 0xC3 takes 'A' (0x41) as its next byte: (0x03 <<
    // 6) | (0x41 & 0x3F) = 0xC1.
    const Case cases[] = {
        {"plain", "plain"},
        {"\xc3\xa9t\xc3\xa9", "\xe9t\xe9"},
        {"\xc2\xa0", "\xa0"},
        {"\xc4\x80", " "},          // U+0100
        {"\xe2\x82\xac", " "},      // U+20AC
        {"\xc3", ""},               // no byte after it
        {"a\xe2\x82", "a"},         // a three-byte lead with one byte after it
        {"\x80" "abc", "abc"},
        {"\xf0\x9f\x98\x80", ""},   // four-byte forms are not read
        {"\xc3" "A", "\xc1"},       // the next byte is taken whatever it is
    };
    for (const Case& c : cases) {
        // Utf8ToLatin1 edits in place, so each case first gets its own copy of the text.
        BasicString s = StringConcat(View(c.text), TextView(""));
        Utf8ToLatin1(s);
        EXPECT_EQ(Bytes(s), c.expected) << c.text;
        EXPECT_EQ(s.text[s.length], 0);
    }
    BasicString empty;
    Utf8ToLatin1(empty);
    EXPECT_EQ(empty.text, SharedEmptyText);
}

TEST(TextEncoding, Latin1ToUtf8AndBackForEveryByte) {
    EXPECT_EQ(Latin1ToUtf8("Gr\xfc\xdf" "e"), "Gr\xc3\xbc\xc3\x9f" "e");
    EXPECT_EQ(Latin1ToUtf8(TextView("a\0b", 3)), "a");  // a zero byte ends the text
    EXPECT_EQ(Latin1ToUtf8(""), "");
    std::string every;
    for (int c = 1; c < 256; ++c) every += static_cast<char>(c);
    const std::string utf8 = Latin1ToUtf8(View(every));
    // Of the 255 bytes, the 128 from 0x80 up each take one extra byte in UTF-8.
    EXPECT_EQ(utf8.size(), every.size() + 128);  // two bytes for each of 0x80-0xFF
    BasicString back = StringConcat(View(utf8), TextView(""));
    Utf8ToLatin1(back);
    EXPECT_EQ(Bytes(back), every);
}
