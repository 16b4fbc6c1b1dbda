// The frame loop and the program start as a program sees them: each test runs
// a whole program in a forked child and acts on it through the X server.
#include <gtest/gtest.h>

#include <linux/input-event-codes.h>
#include <signal.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "runtime/host/frame_loop.h"
#include "runtime/host/program_start.h"
#include "runtime/host/runtime_host.h"
#include "runtime/platform/os_files.h"
#include "runtime/values/random_state.h"
#include "support/program_child.h"
#include "support/temp_dir.h"

namespace {

// These are globals because the main programs and Settings are plain function pointers that cannot
// capture; SetUp sets them before the fork, so each child inherits them.
std::string gDirectory;
int32_t gDebugRun = 0;

// The title "Loop" is what Start waits for in WaitForXWindow; debugRun comes from gDebugRun so one
// test can turn it on.
void Settings(ProgramSettings& settings) {
    settings.windowWidth = 300;
    settings.windowHeight = 100;
    settings.framesPerSecond = 60;
    settings.debugRun = gDebugRun;
    settings.programName = "Loop";
}

// The test talks to the child through files: Ask creates a named file in the shared directory, and
// the child polls for it here.
bool Asked(const char* name) { return std::filesystem::exists(gDirectory + "/" + name); }

// Flushes at once so that Shows in the parent, which watches out.txt, sees the line while the
// child still runs.
void Say(const char* text) {
    std::fputs(text, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Presents frames until the test makes the named file.
void FramesUntil(const char* name) {
    // The 20000-frame bound ends the wait even if the file never appears.
    for (int frame = 0; frame < 20000 && !Asked(name); ++frame) PresentFrame();
}

class FrameLoopTest : public TempDirTest {
protected:
    // Resets the globals before every test; the hook test calls it again mid-test for its second
    // child.
    void SetUp() override {
        TempDirTest::SetUp();
        gDirectory = dir_.string();
        gDebugRun = 0;
    }
    // A child that is still running is asked to stop through its stop file and waited for, up to
    // 10 s.
    void TearDown() override {
        if (child_ > 0) {
            Ask("stop");
            WaitChild(child_, 10000);
        }
        if (logo_ > 0) {
            ::kill(logo_, SIGTERM);
            WaitChild(logo_, 5000);
        }
        TempDirTest::TearDown();
    }

    // Focuses the window so the key presses that follow reach the program.
    XWindowId Start(void (*mainProgram)(), const FunctionTableEntry* functions = nullptr) {
        ProgramDefinition program;
        program.applySettings = Settings;
        program.mainProgram = mainProgram;
        program.functions = functions;
        child_ = StartProgramChild(program, dir_.string(), Out());
        const XWindowId window = WaitForXWindow("Loop", 10000);
        FocusXWindow(window);
        return window;
    }
    int Finish() {
        const int status = WaitChild(child_, 20000);
        child_ = -1;
        return status;
    }
    void Ask(const char* name) { std::ofstream(Path(name)) << name; }
    bool Shows(const std::string& text) { return WaitForOutput(Out(), text, 5000); }
    std::string Out() const { return Path("out.txt").string(); }
    std::string Output() const { return ReadFile(Path("out.txt")); }
    XWindowId StartOtherWindow() {
        logo_ = StartChild([] { ::execlp("xlogo", "xlogo", static_cast<char*>(nullptr)); }, "/dev/null");
        return WaitForXWindow("xlogo", 10000);
    }

    pid_t child_ = -1;
    pid_t logo_ = -1;
};

TEST(FramePacing, ALateFrameIsCaughtUpByAtMostOneFrame) {
    struct Case {
        double next, now, expected;
    };
    const double frame = 1000.0 / 60;
    // With a frame of about 16.67 ms, the second case gives 100 + 2 × 16.67 = 133.33, still after
    // now (121.67), so it is kept; in the third case that time lies before 140, so the next time
    // is 140 + 16.67.
    const Case cases[] = {
        {100, 95, 100 + frame},              // on time: one frame on
        {100, 100 + frame + 5, 100 + 2 * frame},  // a frame late: caught up by one
        {100, 140, 140 + frame},             // 40 ms late: the schedule starts again from now
        {0, 5000, 5000 + frame},             // the first frame
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(NextFrameTime(c.next, frame, c.now), c.expected) << c.now;
}

TEST_F(FrameLoopTest, MainProgramRunsInTheExecutablesFolderWithItsArguments) {
    ProgramDefinition program;
    program.applySettings = Settings;
    program.mainProgram = [] {
        char here[1024];
        std::printf("cwd %s\nargs [%s]\n", ::getcwd(here, sizeof here), CommandLine().text);
    };
    child_ = StartChild(
        [program] {
            // Starts in another folder, so the expected folder can only come from RunProgram
            // changing directory; 97 marks a failed chdir.
            if (::chdir(gDirectory.c_str()) != 0) ::_exit(97);
            static char name[] = "/some/where/program";
            static char first[] = "one";
            static char second[] = "two words";
            char* argv[] = {name, first, second, nullptr};
            RunProgram(3, argv, program);
        },
        Out());
    EXPECT_EQ(Finish(), 0);
    // The folder comes from the executable's real path, not argv[0]; the argument with a space
    // comes back quoted, and argv[0] is left out.
    const std::string executable = PlatformExecutablePath();
    EXPECT_EQ(Output(), "cwd " + executable.substr(0, executable.find_last_of('/')) +
                            "\nargs [one \"two words\"]\nexit\n");
}

TEST_F(FrameLoopTest, ProgramsStartedTogetherDrawDifferentNumbers) {
    ProgramDefinition program;
    program.applySettings = Settings;
    program.mainProgram = [] { std::printf("%d %d %d\n", RandomInt(1000000), RandomInt(1000000), RandomInt(1000000)); };
    // Both children start back to back, so equal outputs would mean they drew the same random
    // sequence.
    const pid_t first = StartProgramChild(program, dir_.string(), Path("first.txt").string());
    const pid_t second = StartProgramChild(program, dir_.string(), Path("second.txt").string());
    EXPECT_EQ(WaitChild(first, 20000), 0);
    EXPECT_EQ(WaitChild(second, 20000), 0);
    EXPECT_NE(ReadFile(Path("first.txt")), ReadFile(Path("second.txt")));
}

// Escape can be switched off; Alt+F4 ends the program all the same.
TEST_F(FrameLoopTest, AltF4EndsTheProgramWhenEscapeDoesNot) {
    const XWindowId window = Start([] {
        SetEscapeEndsProgram(0);
        Say("ready");
        FramesUntil("escaped");
        Say("still running");
        FramesUntil("stop");
    });
    ASSERT_TRUE(Shows("ready\n"));
    PressXKey(KEY_ESC + 8);
    // The predicate never holds, so this only waits 200 ms, letting Escape reach the child before
    // the file does.
    WaitUntil([] { return false; }, 200);
    Ask("escaped");
    ASSERT_TRUE(Shows("still running\n"));
    // Focuses again so the chord reaches the program; Alt stays held while F4 is pressed.
    FocusXWindow(window);
    XKeyDown(KEY_LEFTALT + 8);
    PressXKey(KEY_F4 + 8);
    XKeyUp(KEY_LEFTALT + 8);
    EXPECT_EQ(Finish(), 0);
    EXPECT_EQ(Output(), "ready\nstill running\nexit\n");
}

// Counted in the child only; each forked child starts from the parent's zeros.
int gHookCalls = 0;
int gHookKeys = 0;
void CountingHook() {
    ++gHookCalls;
    // Counts every event and, separately, key-downs, so two presses give keys 2 whatever the
    // releases add to the calls.
    if (CurrentWindowEvent().kind == PlatformEventKind::KeyDown) ++gHookKeys;
}
// The hook is found by its name; the null entry ends the table.
const FunctionTableEntry kWithHook[] = {{CountingHook, "TSM_WIN32_MSG"}, {nullptr, nullptr}};

// The hook sees each event before it is handled; a program that had none at
// its first frame never gets one looked up again.
TEST_F(FrameLoopTest, MessageHookSeesEveryEventAndIsLookedUpOnce) {
    Start(
        [] {
            Say("ready");
            FramesUntil("report");
            std::printf("hook %s keys %d\n", gHookCalls > 0 ? "called" : "silent", gHookKeys);
            std::fflush(stdout);
            FramesUntil("stop");
        },
        kWithHook);
    ASSERT_TRUE(Shows("ready\n"));
    PressXKey(KEY_B + 8);
    PressXKey(KEY_C + 8);
    WaitUntil([] { return false; }, 200);
    Ask("report");
    EXPECT_TRUE(Shows("hook called keys 2\n")) << Output();
    Ask("stop");
    EXPECT_EQ(Finish(), 0);

    // A second child in the same test: SetUp resets the fixture, and Finish has already cleared
    // child_.
    SetUp();
    Start([] {
        PresentFrame();
        // Set after the first frame, when the lookup has already found nothing, so the hook stays
        // silent.
        Host().functionTable = kWithHook;  // too late: the first frame found none
        Say("ready");
        FramesUntil("report");
        std::printf("hook %s keys %d\n", gHookCalls > 0 ? "called" : "silent", gHookKeys);
        std::fflush(stdout);
        FramesUntil("stop");
    });
    ASSERT_TRUE(Shows("ready\n"));
    PressXKey(KEY_B + 8);
    WaitUntil([] { return false; }, 200);
    Ask("report");
    EXPECT_TRUE(Shows("hook silent keys 0\n")) << Output();
}

void OnPause() { Say("TSM_ON_PAUSE"); }
void OnResume() { Say("TSM_ON_RESUME"); }
// The callbacks print their own names, so the output shows when pause and resume were called.
const FunctionTableEntry kPauseCallbacks[] = {
    {OnPause, "TSM_ON_PAUSE"}, {OnResume, "TSM_ON_RESUME"}, {nullptr, nullptr}};

// Losing the focus holds the program inside PresentFrame until it returns.
TEST_F(FrameLoopTest, LosingTheFocusHoldsTheProgramInThePauseLoop) {
    const XWindowId window = Start(
        [] {
            Say("ready");
            for (int frame = 0; frame < 20000 && !Asked("stop"); ++frame) {
                PresentFrame();
                // The tick file is removed once seen, so each Ask("tick") prints one line.
                if (Asked("tick")) {
                    Say("tick");
                    std::filesystem::remove(gDirectory + "/tick");
                }
            }
        },
        kPauseCallbacks);
    ASSERT_TRUE(Shows("ready\n"));
    FocusXWindow(StartOtherWindow());
    // The pause callback comes first, then the runtime's own line as the pause loop starts.
    ASSERT_TRUE(Shows("TSM_ON_PAUSE\npause loop in showscreen/hibernate\n")) << Output();
    Ask("tick");
    // No tick appears while paused: the child is held inside PresentFrame and never reaches the
    // check.
    WaitUntil([] { return false; }, 600);
    EXPECT_EQ(Output().find("tick"), std::string::npos);  // frozen
    FocusXWindow(window);
    // Refocusing calls the resume callback and leaves the pause loop; only then does the waiting
    // tick print.
    EXPECT_TRUE(Shows("TSM_ON_RESUME\npause loop ended\ntick\n")) << Output();
}

TEST_F(FrameLoopTest, WithPausingOffTheProgramRunsOnWithoutCallbacks) {
    Start(
        [] {
            SetPauseEnabled(0);
            Say("ready");
            FramesUntil("tick");
            Say("tick");
            FramesUntil("stop");
        },
        kPauseCallbacks);
    ASSERT_TRUE(Shows("ready\n"));
    FocusXWindow(StartOtherWindow());
    WaitUntil([] { return false; }, 300);
    Ask("tick");
    EXPECT_TRUE(Shows("tick\n"));
    EXPECT_EQ(Output().find("TSM_ON_PAUSE"), std::string::npos);
    EXPECT_EQ(Output().find("pause loop"), std::string::npos);
}

TEST_F(FrameLoopTest, WaitsReturnAfterAPressAndItsRelease) {
    const XWindowId window = Start([] {
        Say("waiting for a key");
        WaitForKey();
        Say("waiting for a button");
        WaitForMouseButton();
        Say("done");
    });
    ASSERT_TRUE(Shows("waiting for a key\n"));
    WaitUntil([] { return false; }, 200);
    EXPECT_EQ(Output().find("button"), std::string::npos);
    PressXKey(KEY_SPACE + 8);
    ASSERT_TRUE(Shows("waiting for a button\n"));
    // xdotool moves the pointer into the window and clicks button 1; a nonzero result means the
    // click was never sent.
    ASSERT_EQ(std::system(("xdotool mousemove --window " + std::to_string(window) + " 50 50 click 1").c_str()), 0);
    EXPECT_TRUE(Shows("done\n"));
    EXPECT_EQ(Finish(), 0);
}

TEST_F(FrameLoopTest, AFailedAssertionEndsTheProgramWithCode21) {
    // Settings reads this in the child, so it must be set before StartProgramChild.
    gDebugRun = 1;
    ProgramDefinition program;
    program.applySettings = Settings;
    program.mainProgram = [] {
        SetSourcePosition(4, 12);
        AssertValue(1);
        Say("one holds");
        SetSourcePosition(4, 13);
        AssertValue(0);
        Say("not reached");
    };
    child_ = StartProgramChild(program, dir_.string(), Out());
    // The exit status stays 0 after the failed assertion, and "not reached" is never printed.
    EXPECT_EQ(Finish(), 0);
    EXPECT_EQ(Output(), "one holds\nexit\n");
    // The log entry holds 21 and the numbers given to SetSourcePosition.
    EXPECT_NE(ReadLog().find("Init Finalized\n-End On Line\n21\n12\n13\n4\n"), std::string::npos) << ReadLog();
}

}  // namespace
