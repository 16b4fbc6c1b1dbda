/*
 * Checks the text commands against tables of inputs and expected results. The commands cover
 * cutting, stripping sets of bytes, ASCII case changes, forward and backward search, replace-all,
 * set searches, byte-code conversions and case-insensitive comparison. Positions of INT32_MIN and
 * INT32_MAX check clamping without overflow. Two randomized tests with fixed seeds compare
 * FindText, FindTextBackward and ReplaceAll with std::string searches and with a step-by-step
 * replacement model, so any failure repeats on the next run. Results are read through Bytes by
 * their stored length, so embedded zero bytes count.
 */
#include "runtime/values/text_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <string>
#include <string_view>

namespace {

// Copies exactly length bytes, so zero bytes inside the value count and the terminator does not.
std::string Bytes(const BasicString& s) { return std::string(s.text, static_cast<size_t>(s.length)); }

// Passes the size explicitly so that zero bytes inside the std::string are part of the view.
TextView View(const std::string& s) { return TextView(s.data(), static_cast<int32_t>(s.size())); }

// The replacement loop as one buffer edited in place, step by step: the
// model that ReplaceAll's single pass must agree with.
std::string ReplaceAllModel(std::string result, const std::string& find, const std::string& replacement) {
    // An empty pattern matches nothing, and the text comes back unchanged.
    if (find.empty()) return result;
    size_t p = 0;
    // The loop ends once the resume point reaches the end or no further match exists.
    while (p < result.size()) {
        const size_t q = result.find(find, p);
        if (q == std::string::npos) break;
        result.replace(q, find.size(), replacement);
        // With equal lengths the search resumes just past the inserted text, so the replacement
        // itself is never searched again.
        if (find.size() == replacement.size()) {
            p = q + find.size();
        } else {
            // Otherwise the search resumes one byte past where the old match would have ended. For
            // "abab" with "ab" to "abab": the first match at 0 gives "ababab" and resumes at 0 + 4
            // - 2 + 1 = 3, the next match is at 4, and the result is "abababab".
            const long long next = static_cast<long long>(q) + static_cast<long long>(replacement.size()) -
                                   static_cast<long long>(find.size()) + 1;
            // A shrinking replacement at the start can push the resume point below zero. For
            // example, "aa" replaced by "" at 0 gives -1, which is held at 0.
            p = next < 0 ? 0 : static_cast<size_t>(next);
        }
    }
    return result;
}

// Both the length (0 to maxLength) and the letters (first to last) are inclusive ranges. A small
// alphabet makes matches and overlaps frequent.
std::string RandomText(std::mt19937& random, size_t maxLength, char first, char last) {
    std::uniform_int_distribution<size_t> length(0, maxLength);
    std::uniform_int_distribution<int> letter(first, last);
    std::string s(length(random), ' ');
    for (char& c : s) c = static_cast<char>(letter(random));
    return s;
}

}  // namespace

// A negative count takes the rest of the text. A negative start or one at or past the end gives an
// empty result. Starts or counts near INT32_MAX must not overflow when added.
TEST(TextCommands, SubTextCutsAndNeverReadsOutside) {
    struct Case {
        const char* text;
        int32_t start, count;
        const char* expected;
    };
    const Case cases[] = {
        {"abcdef", 2, -1, "cdef"},   {"abcdef", 4, 10, "ef"},       {"abc", 3, 1, ""},
        {"abc", -1, 2, ""},          {"abc", 0, 0, ""},             {"abc", 1, 1, "b"},
        {"abc", 0, INT32_MIN, "abc"}, {"abc", 2, INT32_MAX, "c"},   {"abc", INT32_MAX, INT32_MAX, ""},
        {"abc", INT32_MIN, 5, ""},   {"", 0, -1, ""},
    };
    for (const Case& c : cases) {
        const BasicString got = SubText(BasicString(c.text), c.start, c.count);
        EXPECT_EQ(Bytes(got), c.expected) << c.text << " " << c.start << " " << c.count;
        // Every empty result uses the shared text and not a new block.
        if (got.length == 0) {
            EXPECT_EQ(got.text, SharedEmptyText);
        }
    }
    // A value counts its length, not its first zero byte.
    EXPECT_EQ(Bytes(SubText(TextView("a\0b", 3), 1, 2)), std::string("\0b", 2));
}

TEST(TextCommands, StripRemovesRunsOfSetBytes) {
    struct Case {
        const char* text;
        const char* set;
        const char* trailing;
        const char* leading;
    };
    // Only runs of set bytes at the chosen end are removed. An empty set removes nothing, a text
    // made only of set bytes becomes empty, and a high byte such as 0xE9 is handled like any other
    // byte.
    const Case cases[] = {
        {"ab  ", " ", "ab", "ab  "},
        {"   ", " ", "", ""},
        {"  ab ", " ", "  ab", "ab "},
        {"xyabyx", "xy", "xyab", "abyx"},
        {"ab", "", "ab", "ab"},
        {"", " ", "", ""},
        {"\xe9" "ab\xe9\xe9", "\xe9", "\xe9" "ab", "ab\xe9\xe9"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Bytes(StripTrailingChars(c.text, c.set)), c.trailing) << c.text << "|" << c.set;
        EXPECT_EQ(Bytes(StripLeadingChars(c.text, c.set)), c.leading) << c.text << "|" << c.set;
    }
}

TEST(TextCommands, CaseChangesOnlyAsciiLetters) {
    // The bytes next to the letter ranges ('@', '[', '`', '{') and the Latin-1 bytes 0xE9 and 0xC9
    // must stay unchanged; only a-z and A-Z flip.
    const char* mixed = "abz AZ 09 @[`{ \xe9\xc9";
    EXPECT_EQ(Bytes(ToUpperCopy(mixed)), "ABZ AZ 09 @[`{ \xe9\xc9");
    EXPECT_EQ(Bytes(ToLowerCopy(mixed)), "abz az 09 @[`{ \xe9\xc9");

    BasicString s("MiXeD");
    UpperInPlace(s);
    EXPECT_EQ(Bytes(s), "MIXED");
    LowerInPlace(s);
    EXPECT_EQ(Bytes(s), "mixed");

    BasicString empty;  // the shared empty text must not be written to
    UpperInPlace(empty);
    LowerInPlace(empty);
    // Neither in-place change may swap the empty value onto a block of its own.
    EXPECT_EQ(empty.text, SharedEmptyText);
}

TEST(TextCommands, FindTextCases) {
    struct Case {
        std::string text, pattern;
        int32_t start, expected;
    };
    // An empty pattern gives -1. A negative start is held at 0, and a start at or past the end
    // gives -1. "aaab" with "aab" checks that a partial match at 0 does not skip the real match at
    // 1. The zero-byte case finds "\0b" at 4 because the search starts after the one at 1.
    const Case cases[] = {
        {"abcabc", "bc", 2, 4},
        {"abcabc", "bc", 0, 1},
        {"abc", "", 0, -1},
        {"abc", "abc", 0, 0},
        {"abc", "abd", 0, -1},
        {"ab", "abc", 0, -1},
        {"abcabc", "abc", 3, 3},  // what remains has the pattern's length
        {"abc", "c", 3, -1},
        {"abc", "a", -5, 0},
        {"abc", "a", INT32_MIN, 0},
        {"abc", "c", INT32_MAX, -1},
        {"aaab", "aab", 0, 1},
        {"ababcabab", "abab", 1, 5},
        {"xxabcabd", "abd", 0, 5},
        {"\xff\xfe\xff", "\xfe\xff", 0, 1},
        {std::string("a\0bc\0b", 6), std::string("\0b", 2), 2, 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindText(View(c.text), View(c.pattern), c.start), c.expected)
            << c.text << "|" << c.pattern << "|" << c.start;
    }
    // Zero-terminated texts count up to their zero byte.
    EXPECT_EQ(FindText("abcabc", BasicString("ca"), 0), 2);
}

TEST(TextCommands, FindTextBackwardCases) {
    struct Case {
        const char* text;
        const char* pattern;
        int32_t start, expected;
    };
    // The start is the last position where a match may begin. Start 3 therefore skips the match at
    // 4 and finds the one at 1, while start 4 finds the match at 4. A negative start, or one past
    // the end, searches the whole text.
    const Case cases[] = {
        {"abcabc", "bc", -1, 4},    {"abcabc", "bc", 3, 1},        {"abcabc", "bc", 4, 4},
        {"abcabc", "bc", 100, 4},   {"abcabc", "bc", INT32_MIN, 4}, {"abcabc", "bc", 0, -1},
        {"abc", "abcd", -1, -1},    {"abc", "", -1, -1},           {"abc", "a", 0, 0},
        {"abc", "abc", INT32_MAX, 0}, {"", "a", -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindTextBackward(c.text, c.pattern, c.start), c.expected)
            << c.text << "|" << c.pattern << "|" << c.start;
    }
}

// Every start position over many small texts, against the standard searches.
TEST(TextCommands, SearchesAgreeWithPlainSearch) {
    // A fixed seed gives the same texts on every run, so a failure can be reproduced.
    std::mt19937 random(12345);
    for (int round = 0; round < 2000; ++round) {
        const std::string text = RandomText(random, 24, 'a', 'c');
        const std::string pattern = RandomText(random, 5, 'a', 'c');
        // Starts run from two below zero to one past the end, covering both clamping sides.
        for (int32_t start = -2; start <= static_cast<int32_t>(text.size()) + 1; ++start) {
            int32_t forward = -1;
            // The expected forward result is -1 for an empty pattern or a start at or past the
            // end; otherwise it is std::string::find from the start held at 0.
            if (!pattern.empty() && start < static_cast<int32_t>(text.size())) {
                const size_t at = text.find(pattern, static_cast<size_t>(std::max(start, 0)));
                forward = at == std::string::npos ? -1 : static_cast<int32_t>(at);
            }
            ASSERT_EQ(FindText(View(text), View(pattern), start), forward) << text << "|" << pattern << "|" << start;

            int32_t backward = -1;
            if (!pattern.empty()) {
                // rfind with its default position searches the whole text, and a position past the
                // end is clamped by rfind itself.
                const size_t at = start < 0 ? text.rfind(pattern) : text.rfind(pattern, static_cast<size_t>(start));
                backward = at == std::string::npos ? -1 : static_cast<int32_t>(at);
            }
            ASSERT_EQ(FindTextBackward(View(text), View(pattern), start), backward)
                << text << "|" << pattern << "|" << start;
        }
    }
}

TEST(TextCommands, ReplaceAllCases) {
    struct Case {
        std::string text, find, replacement, expected;
    };
    // "aaa" with "aa" to "a" shows the resume rule. The match at 0 gives "aa" and resumes at 0 + 1
    // - 2 + 1 = 0, so "aa" matches again and leaves "a". "X" to "XX" resumes at 2, the end, so it
    // stops after one replacement.
    const Case cases[] = {
        {"aXbXc", "X", "--", "a--b--c"},
        {"abab", "ab", "cd", "cdcd"},
        {"abb", "ab", "a", "a"},  // the search resumes inside the inserted text
        {"aXbXc", "X", "Y", "aYbYc"},
        {"abc", "", "x", "abc"},
        {"", "a", "x", ""},
        {"aaa", "a", "", ""},
        {"aaa", "aa", "a", "a"},
        {"abab", "ab", "abab", "abababab"},
        {"X", "X", "XX", "XX"},
        {"abc", "abcd", "x", "abc"},
        {std::string("a\0b\0", 4), std::string("\0", 1), "-", "a-b-"},
    };
    for (const Case& c : cases) {
        const BasicString got = ReplaceAll(View(c.text), View(c.find), View(c.replacement));
        EXPECT_EQ(Bytes(got), c.expected) << c.text << "|" << c.find << "|" << c.replacement;
        // The result must stay zero-terminated after all the replacements.
        EXPECT_EQ(got.text[got.length], 0);
    }
}

// The single pass must give exactly what repeated in-place replacement gives,
// including the matches that the resume rule finds across a replacement.
TEST(TextCommands, ReplaceAllAgreesWithInPlaceModel) {
    // A two-letter alphabet and short patterns make overlapping matches and matches across a
    // replacement common.
    std::mt19937 random(777);
    for (int round = 0; round < 20000; ++round) {
        const std::string text = RandomText(random, 16, 'a', 'b');
        const std::string find = RandomText(random, 4, 'a', 'b');
        const std::string replacement = RandomText(random, 4, 'a', 'b');
        // The single-pass result must equal the model byte for byte.
        ASSERT_EQ(Bytes(ReplaceAll(View(text), View(find), View(replacement))),
                  ReplaceAllModel(text, find, replacement))
            << text << "|" << find << "|" << replacement;
    }
}

TEST(TextCommands, ReplaceAllOnLongTextStaysLinear) {
    const std::string text(200000, 'X');
    // Each of the 200000 single-byte matches becomes two bytes, which gives 400000 in all.
    const BasicString longer = ReplaceAll(View(text), "X", "--");
    EXPECT_EQ(longer.length, 400000);
    // Each replacement resumes at q + 2 - 1 + 1 = q + 2, past the inserted "--", so no "X"
    // survives.
    EXPECT_EQ(FindText(longer, "X", 0), -1);
    // Replacing "XX" with "Y" resumes at q + 1 - 2 + 1 = q, on the inserted "Y", which cannot
    // start a match. The 100000 pairs therefore give 100000 bytes of "Y".
    const BasicString shorter = ReplaceAll(View(text), "XX", "Y");
    EXPECT_EQ(Bytes(shorter), std::string(100000, 'Y'));
}

TEST(TextCommands, FindFirstOfAndNotOfPointIntoTheText) {
    struct Case {
        const char* text;
        const char* set;
        int firstOf, firstNotOf;  // offsets, -1 for none
    };
    // The results are pointers into the text, or null for none. An empty set has no byte to find,
    // so first-of is none and first-not-of is the first byte. An empty text gives none for both.
    const Case cases[] = {
        {"hello", "lo", 2, 0}, {"hello", "xyz", -1, 0}, {"hello", "", -1, 0},
        {"", "a", -1, -1},     {"  ab", " ", 0, 2},     {"   ", " ", 0, -1},
        {"ab\xe9", "\xe9", 2, 0},
    };
    for (const Case& c : cases) {
        const char* of = FindFirstOf(c.text, c.set);
        const char* notOf = FindFirstNotOf(c.text, c.set);
        EXPECT_EQ(of == nullptr ? -1 : of - c.text, c.firstOf) << c.text << "|" << c.set;
        EXPECT_EQ(notOf == nullptr ? -1 : notOf - c.text, c.firstNotOf) << c.text << "|" << c.set;
    }
    // A null text yields null from both searches.
    EXPECT_EQ(FindFirstOf(nullptr, "a"), nullptr);
    EXPECT_EQ(FindFirstNotOf(nullptr, "a"), nullptr);
}

TEST(TextCommands, CharToTextKeepsTheLowByte) {
    struct Case {
        int32_t code;
        unsigned char byte;
    };
    // Only the low eight bits of the code are kept. For example, 321 is 0x141, which gives 0x41
    // 'A'; -1 gives 0xFF; 256 gives 0.
    const Case cases[] = {{321, 'A'}, {65, 'A'}, {0, 0}, {255, 0xFF}, {256, 0}, {-1, 0xFF}, {INT32_MIN, 0}};
    for (const Case& c : cases) {
        const BasicString s = CharToText(c.code);
        ASSERT_EQ(s.length, 1) << c.code;
        EXPECT_EQ(static_cast<unsigned char>(s.text[0]), c.byte) << c.code;
        EXPECT_EQ(s.text[1], 0);
    }
}

TEST(TextCommands, CodeAtAndFirstCode) {
    struct Case {
        const char* text;
        int32_t position, expected;
    };
    // The byte is read as unsigned, so 0xE9 is 233. A position that is negative or at or past the
    // end reads as 0.
    const Case cases[] = {{"A", 1, 0},  {"A", 0, 65}, {"a\xe9", 1, 233}, {"abc", -1, 0},
                          {"abc", INT32_MAX, 0}, {"abc", INT32_MIN, 0}, {"", 0, 0}};
    for (const Case& c : cases) EXPECT_EQ(CodeAt(c.text, c.position), c.expected) << c.text << " " << c.position;

    EXPECT_EQ(FirstCode(""), 0);
    EXPECT_EQ(FirstCode("\xe9x"), 233);
    // A null text reads as 0, the same as an empty one.
    EXPECT_EQ(FirstCode(nullptr), 0);
}

TEST(TextCommands, StripTrailingControlsOnTheValue) {
    BasicString s("ab");
    // After "ab", five control bytes, one of them zero, make the length 7.
    for (char c : std::string("\r\n\t\0\x1f", 5)) StringAppendChar(s, c);
    const uint32_t capacity = s.capacity;
    // The stripped bytes are overwritten in place, so the capacity stays the same.
    StripTrailingControls(s);
    EXPECT_EQ(Bytes(s), "ab");
    EXPECT_EQ(s.capacity, capacity);
    for (uint32_t i = 2; i < 7; ++i) EXPECT_EQ(s.text[i], 0);  // overwritten with zeros

    BasicString spaced("ab \x01");
    StripTrailingControls(spaced);
    EXPECT_EQ(Bytes(spaced), "ab ");  // a space is not a control byte

    BasicString controls("\n\n");
    StripTrailingControls(controls);
    // A text made only of control bytes is emptied completely.
    EXPECT_EQ(controls.length, 0);

    BasicString empty;
    StripTrailingControls(empty);
    // The shared empty text must not be written to.
    EXPECT_EQ(empty.text, SharedEmptyText);
}

TEST(TextCommands, ComparisonsIgnoringCaseFoldOnlyAsciiLetters) {
    struct Case {
        const char* text;
        const char* other;
        bool equal;  // both ways
        bool ends;   // text ends with other
    };
    // Each row is checked in both directions for equality. A suffix longer than the text, such as
    // ".mzw" against "mzw", never ends it, and an empty suffix always does.
    const Case cases[] = {
        {"SMALFONT.PNG", "smalfont.png", true, true},
        {"Media", "mEDIA", true, true},
        {"z", "Z", true, true},
        {"", "", true, true},
        {"a ", "a", false, false},
        {"ba", "A", false, true},
        {"flag.MZW", ".mzw", false, true},
        {"flag.mzwx", ".mzw", false, false},
        {"mzw", ".mzw", false, false},
        {"flag", "", false, true},
        // Bytes that differ by the case bit but are no letters stay apart.
        {"@[\\]^_", "`{|}~\x7f", false, false},
        {"a{", "A[", false, false},
        {"\xc9", "\xe9", false, false},  // Latin-1 letters are not folded
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EqualIgnoringCase(c.text, c.other), c.equal) << c.text << "|" << c.other;
        EXPECT_EQ(EqualIgnoringCase(c.other, c.text), c.equal) << c.other << "|" << c.text;
        EXPECT_EQ(EndsWithIgnoringCase(c.text, c.other), c.ends) << c.text << "|" << c.other;
    }
    EXPECT_FALSE(EqualIgnoringCase(TextView("a\0b", 3), TextView("a\0c", 3)));  // zero bytes do not end it
    EXPECT_TRUE(EqualIgnoringCase(TextView("A\0B", 3), TextView("a\0b", 3)));
    // CompareIgnoringCase must return zero exactly for the pairs EqualIgnoringCase accepts.
    for (const Case& c : cases) {
        EXPECT_EQ(CompareIgnoringCase(c.text, c.other) == 0, c.equal) << c.text << "|" << c.other;
    }
}

TEST(TextCommands, OrderIgnoringCaseFoldsToLowerCase) {
    struct Case {
        const char* left;
        const char* right;
        int order;
    };
    // '_' is 0x5F and 'a' is 0x61, so folding to lower case puts '_' first; folding to upper would
    // put 'A' (0x41) ahead of it. 0xE9 sorts after 'z' (0x7A) because bytes compare as unsigned.
    const Case cases[] = {
        {"apple", "BANANA", -1}, {"Zoo", "apple", 1}, {"readme", "README", 0},
        {"a", "ab", -1},         {"AB", "a", 1},      {"_x", "a", -1},  // '_' before the letters, as in lower case
        {"\xe9", "z", 1},
    };
    for (const Case& c : cases) {
        const int32_t order = CompareIgnoringCase(c.left, c.right);
        // Only the sign of the order is checked, not its size.
        EXPECT_EQ((order > 0) - (order < 0), c.order) << c.left << "|" << c.right;
        // Swapping the arguments must flip the sign.
        EXPECT_EQ((CompareIgnoringCase(c.right, c.left) > 0) - (CompareIgnoringCase(c.right, c.left) < 0), -c.order);
    }
}
