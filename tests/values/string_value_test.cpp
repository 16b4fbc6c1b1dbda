/*
 * Checks the contract of BasicString and its free functions by reading the text, length and
 * capacity fields directly. Empty results point at SharedEmptyText with capacity 0. Capacity grows
 * in 16-byte steps and always leaves room for the terminator. Copies are deep, and a moved-from
 * value is left empty. Appends and assignments may take their source from inside the destination.
 * StringRecount re-reads the length after a raw writer. Comparisons use unsigned byte order, and
 * numbers are turned into text by concatenation.
 */
#include "runtime/values/string_value.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// Three routes to an empty value (empty text, null pointer, release) must all end on the one
// shared block with capacity 0, and a copy of an empty value must not allocate either.
TEST(StringValue, EmptyValuesShareTheStaticBlock) {
    const BasicString fromEmpty("");
    const BasicString fromNull(static_cast<const char*>(nullptr));
    BasicString released("abc");
    StringRelease(released);
    const BasicString* values[] = {&fromEmpty, &fromNull, &released};
    for (const BasicString* s : values) {
        EXPECT_EQ(s->text, SharedEmptyText);
        EXPECT_EQ(s->capacity, 0u);
        EXPECT_EQ(s->length, 0);
    }
    const BasicString copy(fromEmpty);
    EXPECT_EQ(copy.text, SharedEmptyText);
}

TEST(StringValue, ReserveGrowsToTheNextMultipleOf16AboveNPlusOne) {
    // The capacity is the smallest multiple of 16 strictly greater than n + 1. For example, n = 15
    // needs 16 bytes with its terminator, and 16 is not above 16, so the result is 32; n = 100
    // needs 101, so 112.
    const struct {
        int64_t n;
        uint32_t capacity;
    } cases[] = {{1, 16}, {14, 16}, {15, 32}, {30, 32}, {31, 48}, {100, 112}};
    for (const auto& c : cases) {
        BasicString s;
        ASSERT_TRUE(StringReserve(s, c.n, false));
        EXPECT_EQ(s.capacity, c.capacity) << c.n;
        EXPECT_EQ(s.text[0], 0);  // a discarded block reads as empty
    }
    BasicString s;
    // Reserving nothing allocates nothing, so the value stays on the shared block.
    StringReserve(s, 0, false);
    EXPECT_EQ(s.text, SharedEmptyText);
}

TEST(StringValue, ReserveKeepsOrDiscardsTheText) {
    BasicString kept("0123456789abcdef");
    ASSERT_TRUE(StringReserve(kept, 40, true));
    EXPECT_EQ(kept.View(), "0123456789abcdef");
    // Keeping the text while growing: 40 + 1 = 41 rounds up to 48, and the 16 old bytes are
    // carried over.
    EXPECT_EQ(kept.capacity, 48u);

    BasicString fits("abc");
    char* block = fits.text;
    ASSERT_TRUE(StringReserve(fits, 14, true));  // capacity 16 holds 14 + 1: same block
    EXPECT_EQ(fits.text, block);
}

TEST(StringValue, AssignmentKeepsTheBlock) {
    // 30 bytes plus the terminator is 31, which gives a 32-byte block.
    BasicString s("a text of exactly 30 bytes....");
    ASSERT_EQ(s.capacity, 32u);
    char* block = s.text;
    // Assigning a shorter or empty value reuses the existing block instead of dropping back to the
    // shared text, so capacity stays 32.
    s = BasicString("");
    EXPECT_EQ(s.capacity, 32u);
    EXPECT_EQ(s.length, 0);
    EXPECT_EQ(s.text, block);
    EXPECT_STREQ(s.text, "");

    StringAssign(s, BasicString("short"));
    EXPECT_EQ(s.text, block);
    EXPECT_EQ(s.View(), "short");

    StringAssign(s, s);  // self-assignment changes nothing
    EXPECT_EQ(s.View(), "short");
}

TEST(StringValue, CopiesAreDeep) {
    BasicString a("shared?");
    // The copy owns its own block, so writing through b must not show in a.
    BasicString b(a);
    EXPECT_NE(a.text, b.text);
    b.text[0] = 'S';
    EXPECT_EQ(a.View(), "shared?");
    BasicString moved(std::move(b));
    EXPECT_EQ(moved.View(), "Shared?");
    EXPECT_EQ(b.text, SharedEmptyText);  // NOLINT: a moved-from value is empty
}

TEST(StringValue, AppendGrowsInSteps) {
    BasicString s;
    int reallocations = 0;
    for (int i = 0; i < 100; ++i) {
        const uint32_t before = s.capacity;
        StringAppendChar(s, static_cast<char>('a' + i % 26));
        if (s.capacity != before) ++reallocations;
        ASSERT_EQ(s.length, i + 1);
        ASSERT_EQ(s.text[s.length], 0);
        ASSERT_EQ(s.capacity % 16, 0u);
        // The expression reduces to capacity > length, so the terminator always fits inside the
        // block.
        ASSERT_GT(s.capacity, static_cast<uint32_t>(s.length + 1) - 1);
    }
    // With one 16-byte step per growth, the capacity changes when the length reaches 1, 16, 32,
    // 48, 64, 80 and 96.
    EXPECT_EQ(reallocations, 7);  // once every 16 bytes
}

TEST(StringValue, AppendOfItselfOrOfItsOwnTail) {
    // 14 bytes plus the terminator fill the 16-byte block exactly, so appending the value to
    // itself has to grow while it reads from the block being replaced.
    BasicString s("0123456789abcd");  // capacity 16, full
    StringAppend(s, s);
    EXPECT_EQ(s.View(), "0123456789abcd0123456789abcd");
    // s.text + 24 is the second "abcd". The append needs 33 bytes and so grows to 48 while its
    // source still lies in the old block.
    StringAppend(s, TextView(s.text + 24));  // a zero-terminated text inside the value
    EXPECT_EQ(s.View(), "0123456789abcd0123456789abcdabcd");
    StringAppend(s, "");
    // An empty source leaves the length at 32.
    EXPECT_EQ(s.length, 32);
}

TEST(StringValue, AssignTextFromInsideTheValue) {
    BasicString s("prefix:tail");
    // The source starts 7 bytes into the destination's own block, so the copy overlaps it.
    StringAssignText(s, s.text + 7);
    EXPECT_EQ(s.View(), "tail");
}

TEST(StringValue, RecountAfterAnExternalWriter) {
    BasicString s;
    // Asking for 20 bytes reserves 21, which rounds to 32.
    char* buffer = StringWritableBuffer(s, 20);
    ASSERT_EQ(s.capacity, 32u);
    std::strcpy(buffer, "written");
    // The length is recounted up to the first zero byte the writer left.
    StringRecount(s);
    EXPECT_EQ(s.length, 7);

    std::memset(s.text, 'x', s.capacity);  // no terminator at all
    // With no zero byte in all 32 bytes, the length is cut to capacity - 1 and a terminator is
    // written at byte 31.
    StringRecount(s);
    EXPECT_EQ(s.length, 31);
    EXPECT_EQ(s.text[31], 0);

    BasicString empty;
    // Recounting the shared empty text must leave it at length 0.
    StringRecount(empty);
    EXPECT_EQ(empty.length, 0);
    StringWritableBuffer(empty, 0)[0] = 0;  // always a writable block
    StringRecount(empty);
    EXPECT_EQ(empty.length, 0);
}

TEST(StringValue, TruncateAndTextLength) {
    BasicString s("abcdef");
    // A count at or above the length, or a negative count, leaves the text as it is.
    StringTruncate(s, 10);
    StringTruncate(s, -1);
    EXPECT_EQ(s.View(), "abcdef");
    StringTruncate(s, 3);
    EXPECT_EQ(s.View(), "abc");
    // Truncating shortens the text in place and keeps the 16-byte block.
    EXPECT_EQ(s.capacity, 16u);

    s.text[1] = 0;  // an external writer's zero byte
    // StringTextLength stops at the first zero byte, while the stored length still says 3.
    EXPECT_EQ(StringTextLength(s), 1);
    EXPECT_EQ(s.length, 3);
}

TEST(StringValue, ComparisonsUseByteOrder) {
    // 'B' is 0x42 and 'a' is 0x61, so upper-case letters sort before every lower-case one.
    EXPECT_TRUE(BasicString("B") < BasicString("a"));
    EXPECT_TRUE(BasicString("abc") == "abc");
    EXPECT_TRUE(BasicString("\xE9") > "z");  // bytes compare as unsigned
    EXPECT_TRUE(BasicString("ab") < "abc");
    // CompareTexts reports the chosen relation as 1 for true and 0 for false.
    EXPECT_EQ(CompareTexts(Compare::LessEqual, "abc", "abc"), 1);
    EXPECT_EQ(CompareTexts(Compare::NotEqual, "abc", BasicString("abd")), 1);
    EXPECT_EQ(CompareTexts(Compare::Greater, "a", "b"), 0);
    // StringCompareRaw gives a signed order instead of a truth value.
    EXPECT_LT(StringCompareRaw(BasicString("a"), "b"), 0);
}

TEST(StringValue, EqualsCountsBytesWhereComparisonStopsAtZero) {
    BasicString a("ab");
    BasicString b("ab");
    StringAppendChar(a, 0);
    EXPECT_TRUE(a == b);              // text comparison ends at the first zero byte
    EXPECT_EQ(StringEquals(a, b), 0);  // lengths differ
    StringAppendChar(b, 0);
    EXPECT_EQ(StringEquals(a, b), 1);
}

TEST(StringValue, ConcatTurnsNumbersIntoText) {
    // A number may stand on either side, as an integer or as a floating-point value.
    EXPECT_EQ(StringConcat("Frame ", 3).View(), "Frame 3");
    EXPECT_EQ(StringConcat(BasicString("x="), 2.5).View(), "x=2.5");
    EXPECT_EQ(StringConcat(-7, "/10").View(), "-7/10");
    EXPECT_EQ(StringConcat(0.5f, "").View(), "0.5");
    // Joining two empty parts gives the shared empty text instead of a new block.
    EXPECT_EQ(StringConcat("", "").text, SharedEmptyText);
}

TEST(StringValue, WideConversionRoundTrip) {
    BasicString s;
    StringFromWide(s, L"plain ascii");
    EXPECT_EQ(s.View(), "plain ascii");
    EXPECT_EQ(std::wstring(StringToWide(s)), L"plain ascii");
    StringFromWide(s, L"");
    // Converting an empty wide text also lands on the shared block.
    EXPECT_EQ(s.text, SharedEmptyText);
}
