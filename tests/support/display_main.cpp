// The entry of every test program that needs a display: it starts its own X
// server first and fails (never skips) when it cannot.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/display_server.h"

// Leaks the leak checker is not to report in programs with a window, the
// narrowest that hold: D-Bus, which the window system loads, keeps one block
// for the process's life; the software GL driver keeps buffers of multisampled
// drawables after its context is gone.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n"
           "leak:swrast_dri.so\n";
}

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
