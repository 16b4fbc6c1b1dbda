// The entry of every test program that needs a display: it starts its own X
// server first and fails (never skips) when it cannot.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/display_server.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    std::string error;
    if (!StartDisplayServer(error)) {
        std::fprintf(stderr, "no display for the tests: %s\n", error.c_str());
        return 1;
    }
    const int result = RUN_ALL_TESTS();
    StopDisplayServer();
    return result;
}
