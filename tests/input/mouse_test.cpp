// The mouse, moved and clicked through the X server with xdotool while a
// whole program runs in a forked child that reads it every frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "runtime/host/frame_loop.h"
#include "runtime/input/mouse.h"
#include "support/program_child.h"
#include "support/temp_dir.h"

namespace {

// The child's flag-file directory; set in SetUp before the fork, so the child's copy holds it.
std::string gDirectory;
// Chooses exclusiveMouse for the next Start; each SetUp puts it back to false.
bool gHiddenCursor = false;

void MouseSettings(ProgramSettings& settings) {
    settings.windowWidth = 400;
    settings.windowHeight = 300;
    settings.framesPerSecond = 60;
    settings.exclusiveMouse = gHiddenCursor ? 1 : 0;
    settings.programName = "Mouse";
}

// Files in the directory are the test's one-way signals to the child; their content is never read.
bool Asked(const char* name) { return std::filesystem::exists(gDirectory + "/" + name); }

// Reads the mouse every frame (a consuming read, as a game does) and prints
// "mouse X Y BUTTONS WHEEL" whenever that changes. A "place" file asks for
// SetMousePosition(10, 20).
void WatchMouse() {
    std::printf("ready\n");
    std::fflush(stdout);
    std::string last;
    // The frame cap ends the child even if no stop file ever comes.
    for (int frame = 0; frame < 20000 && !Asked("stop"); ++frame) {
        PresentFrame();
        if (Asked("place")) {
            SetMousePosition(10, 20);
            // Removed once handled, so the cursor is placed once per request and not on every
            // frame.
            std::filesystem::remove(gDirectory + "/place");
        }
        int32_t x = 0, y = 0, button1 = 0, button2 = 0;
        const int32_t wheel = MouseWheel();  // consumes; the state read below has nothing left to add
        // Buttons come from this read and the position from MouseState; the line uses the wheel
        // value taken first.
        const MouseRead read = ReadMouse(false);
        MouseState(x, y, button1, button2);
        char line[64];
        std::snprintf(line, sizeof line, "mouse %d %d %u %d\n", x, y, read.buttons, wheel);
        // Lines are written only on change, so the last line is the current state and a short
        // click still leaves a line of its own.
        if (line != last) {
            std::fputs(line, stdout);
            std::fflush(stdout);
            last = line;
        }
    }
}

class MouseTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        gDirectory = dir_.string();
        gHiddenCursor = false;
    }
    void TearDown() override {
        // A running child is told to stop and waited for before the folder goes.
        if (child_ > 0) {
            std::ofstream(Path("stop")) << "stop";
            WaitChild(child_, 10000);
        }
        TempDirTest::TearDown();
    }

    void Start() {
        ProgramDefinition program;
        program.applySettings = MouseSettings;
        program.mainProgram = WatchMouse;
        child_ = StartProgramChild(program, dir_.string(), Out());
        window_ = WaitForXWindow("Mouse", 10000);
        ASSERT_NE(window_, 0u);
        // Focus is given only once the window exists and the child has printed ready.
        ASSERT_TRUE(WaitForOutput(Out(), "ready\n", 10000));
        FocusXWindow(window_);
    }

    std::string Out() const { return Path("out.txt").string(); }
    std::string Output() const { return ReadFile(Path("out.txt")); }
    std::string LastLine() const {
        std::string text = Output();
        if (!text.empty() && text.back() == '\n') text.pop_back();
        // Without a newline, find_last_of gives npos and npos + 1 wraps to 0, so the whole text is
        // the last line.
        return text.substr(text.find_last_of('\n') + 1);
    }
    // Shows finds a line anywhere in the output, for states that pass by; SettlesOn needs the last
    // line to match.
    bool Shows(const std::string& line) { return WaitForOutput(Out(), line + "\n", 5000); }
    bool SettlesOn(const std::string& line) { return WaitUntil([&] { return LastLine() == line; }, 5000); }
    void Xdotool(const std::string& arguments) {
        ASSERT_EQ(std::system(("xdotool " + arguments).c_str()), 0) << arguments;
    }
    std::string WindowArgument() const { return std::to_string(window_); }

    pid_t child_ = -1;
    XWindowId window_ = 0;
};

// Buttons: bit 0 left, bit 1 right, bit 2 middle; a click shorter than a frame
// is seen by the next frame.
TEST_F(MouseTest, ShownCursorGivesItsPositionAndEveryClick) {
    Start();
    Xdotool("mousemove --window " + WindowArgument() + " 100 50");
    EXPECT_TRUE(SettlesOn("mouse 100 50 0 0")) << Output();
    // xdotool buttons 1, 3 and 2 are left, right and middle, so they must show the bits 1, 2 and
    // 4.
    for (const auto& [xButton, bits] : {std::pair{1, "1"}, std::pair{3, "2"}, std::pair{2, "4"}}) {
        Xdotool("click " + std::to_string(xButton));
        EXPECT_TRUE(Shows(std::string("mouse 100 50 ") + bits + " 0")) << xButton << "\n" << Output();
        EXPECT_TRUE(SettlesOn("mouse 100 50 0 0")) << Output();
    }
}

TEST_F(MouseTest, AWheelTurnIsReportedOnceWithItsSign) {
    Start();
    Xdotool("mousemove --window " + WindowArgument() + " 200 150");
    EXPECT_TRUE(SettlesOn("mouse 200 150 0 0"));
    Xdotool("click 4");  // away from the user
    EXPECT_TRUE(Shows("mouse 200 150 0 1")) << Output();
    EXPECT_TRUE(SettlesOn("mouse 200 150 0 0"));
    // Three quick notches must show as -1 and never as -2 or -3.
    Xdotool("click --repeat 3 --delay 1 5");  // three notches towards the user
    EXPECT_TRUE(Shows("mouse 200 150 0 -1")) << Output();
    EXPECT_TRUE(SettlesOn("mouse 200 150 0 0"));
    EXPECT_EQ(Output().find(" -2\n"), std::string::npos) << Output();
    EXPECT_EQ(Output().find(" -3\n"), std::string::npos) << Output();
}

TEST_F(MouseTest, HiddenCursorFollowsRelativeMotionHeldToTheWindow) {
    gHiddenCursor = true;
    Start();
    // Gives the child time to print its first position, which is parsed as the starting point.
    WaitUntil([] { return false; }, 200);
    int x0 = 0, y0 = 0;
    ASSERT_EQ(std::sscanf(LastLine().c_str(), "mouse %d %d", &x0, &y0), 2) << Output();
    Xdotool("mousemove_relative -- 30 20");
    char moved[48];
    // The expected point is the start plus (30, 20), held at the 400 by 300 window size.
    std::snprintf(moved, sizeof moved, "mouse %d %d 0 0", std::min(x0 + 30, 400), std::min(y0 + 20, 300));
    EXPECT_TRUE(SettlesOn(moved)) << Output();
    for (int i = 0; i < 4; ++i) Xdotool("mousemove_relative -- 300 300");
    // Four moves of 300 overshoot and the position stops at 400, 300, the width and height
    // themselves; moving back the same way stops at 0, 0.
    EXPECT_TRUE(SettlesOn("mouse 400 300 0 0")) << Output();
    for (int i = 0; i < 4; ++i) Xdotool("mousemove_relative -- -300 -300");
    EXPECT_TRUE(SettlesOn("mouse 0 0 0 0")) << Output();
}

TEST_F(MouseTest, SetMousePositionMovesTheCursorInTheWindow) {
    Start();
    Xdotool("mousemove --window " + WindowArgument() + " 200 150");
    EXPECT_TRUE(SettlesOn("mouse 200 150 0 0"));
    std::ofstream(Path("place")) << "place";
    EXPECT_TRUE(SettlesOn("mouse 10 20 0 0")) << Output();
    const XWindowInfo info = QueryXWindow(window_);
    FILE* pipe = popen("xdotool getmouselocation", "r");
    ASSERT_NE(pipe, nullptr);
    int x = -1, y = -1;
    EXPECT_EQ(std::fscanf(pipe, "x:%d y:%d", &x, &y), 2);
    pclose(pipe);
    // The screen pointer lands at the window's origin plus (10, 20), so the coordinates given are
    // window-relative.
    EXPECT_EQ(x, info.x + 10);
    EXPECT_EQ(y, info.y + 20);
}

}  // namespace
