/*
 * Checks the environment commands against the process environment itself. SetEnvironmentValue
 * returns 1 and getenv then sees the value, an empty value removes the entry, and names that are
 * empty or hold '=' or a zero byte are refused with 0. GetEnvironmentValue gives an empty text for
 * an absent name, and with an empty name lists every environ entry in order.
 */
#include "runtime/files/environment_commands.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "files/query_fixture.h"

namespace {

// Copies by the stored length, so a zero byte inside the text stays visible to the comparison.
std::string Text(const BasicString& s) { return std::string(s.text, static_cast<size_t>(s.length)); }

}  // namespace

class EnvironmentTest : public QueryTest {
protected:
    void SetUp() override {
        QueryTest::SetUp();
        environment_.Set("MZ_ENV_TEST", nullptr);  // restored after the test
    }
};

TEST_F(EnvironmentTest, SetThenGetThenRemove) {
    EXPECT_EQ(Text(GetEnvironmentValue("MZ_ENV_TEST")), "");
    EXPECT_EQ(SetEnvironmentValue("MZ_ENV_TEST", "a value = with blanks"), 1);
    EXPECT_EQ(Text(GetEnvironmentValue("MZ_ENV_TEST")), "a value = with blanks");
    EXPECT_STREQ(getenv("MZ_ENV_TEST"), "a value = with blanks");  // where started programs find it

    EXPECT_EQ(SetEnvironmentValue("MZ_ENV_TEST", ""), 1);  // an empty value removes it
    EXPECT_EQ(getenv("MZ_ENV_TEST"), nullptr);
    EXPECT_EQ(Text(GetEnvironmentValue("MZ_ENV_TEST")), "");
    EXPECT_EQ(SetEnvironmentValue("MZ_ENV_TEST", ""), 1);  // removing what is not there is no failure
}

TEST_F(EnvironmentTest, RefusesNamesTheEnvironmentCannotHold) {
    EXPECT_EQ(SetEnvironmentValue("", "x"), 0);
    EXPECT_EQ(SetEnvironmentValue("MZ_ENV=TEST", "x"), 0);
    EXPECT_EQ(getenv("MZ_ENV"), nullptr);
    // The length 13 makes the name reach the command whole, with its zero byte at index 11 and the
    // X after it.
    EXPECT_EQ(SetEnvironmentValue(TextView("MZ_ENV_TEST\0X", 13), "x"), 0);
    EXPECT_EQ(Text(GetEnvironmentValue("MZ_ENV=TEST")), "");

    // A value ends at a zero byte.
    EXPECT_EQ(SetEnvironmentValue("MZ_ENV_TEST", TextView("ab\0cd", 5)), 1);
    EXPECT_EQ(Text(GetEnvironmentValue("MZ_ENV_TEST")), "ab");
}

TEST_F(EnvironmentTest, TheEmptyNameListsEveryEntryInOrder) {
    ASSERT_EQ(SetEnvironmentValue("MZ_ENV_TEST", "listed"), 1);
    std::string expected;
    for (char** entry = environ; *entry != nullptr; ++entry) expected += std::string(*entry) + "\n";
    const std::string listed = Text(GetEnvironmentValue(""));
    EXPECT_EQ(listed, expected);
    EXPECT_NE(("\n" + listed).find("\nMZ_ENV_TEST=listed\n"), std::string::npos);
}
