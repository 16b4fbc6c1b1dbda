// The input_viewer example, driven through the X server as its user would.
#include <gtest/gtest.h>

#include <linux/input-event-codes.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/child_program.h"
#include "support/temp_dir.h"
#include "support/x_client.h"

namespace {

using InputViewerTest = TempDirTest;

TEST_F(InputViewerTest, ShowsKeysAndMouseInItsCaptionAndOutput) {
    const std::string output = Path("out.txt").string();
    const pid_t child = StartChild(
        [] {
            // A writable array, because execv takes char* arguments.
            char program[] = MZ_EXAMPLE_DIR "/input_viewer";
            char* argv[] = {program, nullptr};
            ::execv(argv[0], argv);
            ::_exit(127);
        },
        output);
    const XWindowId window = WaitForXWindow("keys ", 10000, true);
    ASSERT_NE(window, 0u) << ::testing::PrintToString(XWindowNames());
    FocusXWindow(window);
    ASSERT_EQ(std::system(("xdotool mousemove --window " + std::to_string(window) + " 100 60").c_str()), 0);
    // X key codes are the Linux input codes plus 8. KEY_A is 30, the number the title then shows.
    XKeyDown(KEY_A + 8);
    EXPECT_TRUE(WaitUntil([&] { return XWindowName(window) == "keys 30 | mouse 100,60 buttons 0 wheel 0 | no joystick"; },
                          5000))
        << XWindowName(window);
    XKeyUp(KEY_A + 8);
    // Blue while a button is held, red and green from the position.
    ASSERT_EQ(std::system("xdotool mousedown 1"), 0);
    // The pixel colour changes once button 1 is held.
    EXPECT_TRUE(WaitUntil([&] { return XWindowPixel(window, 10, 10) == 0x323cc0; }, 5000))
        << std::hex << XWindowPixel(window, 10, 10);
    ASSERT_EQ(std::system("xdotool mouseup 1"), 0);
    FocusXWindow(window);
    PressXKey(KEY_ESC + 8);
    EXPECT_EQ(WaitChild(child, 10000), 0);
    // The output keeps the titles as lines, including one taken while button 1 was held.
    EXPECT_NE(ReadFile(output).find("keys 30 | mouse 100,60 buttons 0 wheel 0 | no joystick\n"), std::string::npos);
    EXPECT_NE(ReadFile(output).find("buttons 1 wheel 0"), std::string::npos);
}

}  // namespace
