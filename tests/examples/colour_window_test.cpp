// The colour_window example, run as its user runs it.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/child_program.h"
#include "support/temp_dir.h"
#include "support/x_client.h"

namespace {

// Starts the program through StartChild with its output going to the given file. arguments[0] is
// the program's path, and argv points into the caller's strings.
pid_t RunExample(const std::vector<std::string>& arguments, const std::string& output) {
    return StartChild(
        [&arguments] {
            std::vector<char*> argv;
            for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
            // execv needs a null pointer to end argv. If exec fails, the child leaves with 127
            // through _exit, which runs no exit handlers.
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        },
        output);
}

using ColourWindowTest = TempDirTest;

TEST_F(ColourWindowTest, ShowsAColourAndTheFrameTimeThenEndsAfterItsFrames) {
    const pid_t child = RunExample({MZ_EXAMPLE_DIR "/colour_window", "--frames", "240"}, Path("out.txt"));
    // Looks for the window by the start of its title, for up to 10000 ms.
    const XWindowId window = WaitForXWindow("Colour window - ", 10000, true);
    ASSERT_NE(window, 0u) << ::testing::PrintToString(XWindowNames());
    // The title carries the frame time: a float followed by "ms", which must be above zero.
    EXPECT_TRUE(WaitUntil([&] {
        float ms = 0;
        char unit[4] = {};
        return std::sscanf(XWindowName(window).c_str(), "Colour window - %f %3s", &ms, unit) == 2 &&
               std::string(unit) == "ms" && ms > 0;
    }, 5000)) << XWindowName(window);
    const XWindowInfo info = QueryXWindow(window);
    EXPECT_EQ(info.width, 640);
    EXPECT_EQ(info.height, 360);
    // Every channel of its colours lies between 40 and 220 (before its first
    // frame the window is black).
    uint32_t pixel = 0;
    // Waits for a non-black pixel at the centre of the 640 by 360 window.
    EXPECT_TRUE(WaitUntil([&] { return (pixel = XWindowPixel(window, 320, 180)) != 0; }, 5000));
    for (int shift : {0, 8, 16}) {
        const uint32_t level = (pixel >> shift) & 0xFF;
        EXPECT_GE(level, 40u) << std::hex << pixel;
        EXPECT_LE(level, 220u) << std::hex << pixel;
    }
    // With --frames 240 the program ends by itself with status 0 and prints the single line
    // "exit".
    EXPECT_EQ(WaitChild(child, 20000), 0);
    EXPECT_EQ(ReadFile(Path("out.txt")), "exit\n");
}

TEST_F(ColourWindowTest, EscapeEndsIt) {
    const pid_t child = RunExample({MZ_EXAMPLE_DIR "/colour_window"}, Path("out.txt"));
    const XWindowId window = WaitForXWindow("Colour window - ", 10000, true);
    ASSERT_NE(window, 0u);
    FocusXWindow(window);
    PressXKey(9);  // Escape
    EXPECT_EQ(WaitChild(child, 10000), 0);
    EXPECT_EQ(ReadFile(Path("out.txt")), "exit\n");
}

TEST_F(ColourWindowTest, RefusesUnknownArguments) {
    const pid_t child = RunExample({MZ_EXAMPLE_DIR "/colour_window", "--fast"}, Path("out.txt"));
    // An unknown option ends with status 2.
    EXPECT_EQ(WaitChild(child, 10000), 2);
}

}  // namespace
