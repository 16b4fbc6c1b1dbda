/*
 * Checks that SetLastError stores a code whose LastErrorText is the code as a signed four-digit
 * number followed by a fixed phrase, with any code outside the listed ones reading "unknown
 * error", and that the host keeps the source line from the moment the code was set.
 */
#include "runtime/values/last_error.h"

#include <gtest/gtest.h>

#include "runtime/host/runtime_host.h"

TEST(LastError, TextsByCode) {
    const struct {
        int32_t code;
        const char* text;
    } cases[] = {
        {0, "0000 success"},        {3, "0003 no such file"},   {7, "0007 out of memory"},
        {8, "0008 unknown error"},  {9, "0009 out of bounds"},  {20, "0020 out of data"},
        {21, "0021 unknown error"}, {12345, "12345 unknown error"}, {-1, "-0001 unknown error"},
    };
    for (const auto& c : cases) {
        SetLastError(c.code);
        EXPECT_STREQ(LastErrorText().text, c.text) << c.code;
    }
    ClearLastError();
}

TEST(LastError, RecordsTheSourceLineWhenSetAndKeepsItWhenCleared) {
    SetSourcePosition(3, 120);
    SetLastError(kErrorNoSuchFile);
    // Moving the position after the set must leave the recorded line at 120, because the line is
    // taken when SetLastError runs.
    SetSourcePosition(3, 130);
    EXPECT_EQ(LastErrorCode(), 3);
    EXPECT_EQ(Host().lastError.line, 120);
    ClearLastError();
    EXPECT_EQ(LastErrorCode(), 0);
    EXPECT_EQ(Host().lastError.line, 120);
    SetSourcePosition(0, 0);
}
