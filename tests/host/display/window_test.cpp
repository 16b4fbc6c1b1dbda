// The main window against a real X server: every test runs a whole program
// (start, main program, end) in a forked child and watches it from outside,
// through the X server, the diagnostics log and the child's standard output.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "runtime/host/debug_log.h"
#include "runtime/host/frame_loop.h"
#include "runtime/host/main_window.h"
#include "runtime/host/program_start.h"
#include "runtime/host/program_timer.h"
#include "runtime/platform/gl_device.h"
#include "runtime/platform/os_files.h"
#include "support/child_program.h"
#include "support/temp_dir.h"
#include "support/x_client.h"

namespace {

// What the probe program states and does; set before the child starts.
struct Probe {
    int32_t width = 640;
    int32_t height = 120;
    int32_t samples = 0;
    int32_t fullScreen = 0;
    int32_t debugRun = 0;
    bool show = true;
    const char* caption = "Probe";
    std::string stopFile;  // the main program ends when this file exists
    void (*beforeLoop)() = nullptr;
    const char* extensionOverride = nullptr;  // MESA_EXTENSION_OVERRIDE for the driver
};
Probe gProbe;

void ProbeSettings(ProgramSettings& settings) {
    settings.windowWidth = gProbe.width;
    settings.windowHeight = gProbe.height;
    settings.fullScreen = gProbe.fullScreen;
    settings.framesPerSecond = 60;
    settings.debugRun = gProbe.debugRun;
    settings.multisampleSamples = gProbe.samples;
    settings.programName = gProbe.caption;
}

// Reports what the window became, then presents frames until told to stop
// (at most about a minute).
void ProbeMain() {
    const OpenGLVirazuze* renderer = Renderer();
    if (renderer != nullptr && renderer->window.window != nullptr) {
        std::printf("samples=%d fullscreen=%d size=%dx%d\n", PlatformGLSamples(), IsFullScreen(),
                    renderer->window.width, renderer->window.height);
    } else {
        std::printf("no window\n");
    }
    std::fflush(stdout);
    if (gProbe.beforeLoop != nullptr) gProbe.beforeLoop();
    for (int frame = 0; frame < 3600; ++frame) {
        if (std::filesystem::exists(gProbe.stopFile)) break;
        PresentFrame();
    }
}

void OnPause() { DebugLog("TSM_ON_PAUSE\n"); }
void OnResume() { DebugLog("TSM_ON_RESUME\n"); }
void OnQuit() { DebugLog("TSM_ON_QUIT\n"); }
const FunctionTableEntry kCallbacks[] = {
    {OnPause, "TSM_ON_PAUSE"}, {OnResume, "TSM_ON_RESUME"}, {OnQuit, "TSM_ON_QUIT"}, {nullptr, nullptr}};

std::string TestProgramDirectory() {
    std::string path = PlatformExecutablePath();
    return path.substr(0, path.find_last_of('/'));
}

class WindowTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        gProbe = Probe{};
        gProbe.stopFile = Path("stop").string();
    }

    void TearDown() override {
        if (child_ > 0) WaitChild(child_, 0);
        TempDirTest::TearDown();
    }

    // Starts the probe program in a child, run from the test's directory.
    void StartProgram() {
        const std::string start = dir_.string();
        const bool show = gProbe.show;
        child_ = StartChild(
            [start, show] {
                if (::chdir(start.c_str()) != 0) ::_exit(97);
                if (gProbe.extensionOverride != nullptr) ::setenv("MESA_EXTENSION_OVERRIDE", gProbe.extensionOverride, 1);
                ProgramDefinition program;
                program.applySettings = ProbeSettings;
                program.mainProgram = ProbeMain;
                program.functions = kCallbacks;
                program.show = show;
                static char name[] = "probe";
                char* argv[] = {name, nullptr};
                RunProgram(1, argv, program);
            },
            Path("stdout.txt").string());
    }

    // Waits for the first report line of the probe's main program.
    std::string WaitForReport() {
        std::string report;
        WaitUntil(
            [&] {
                report = ReadFile(Path("stdout.txt"));
                return report.find('\n') != std::string::npos;
            },
            20000);
        return report.substr(0, report.find('\n'));
    }

    // Asks the main program to return, then waits for the process to end.
    int StopProgram() {
        std::ofstream(Path("stop")) << "stop";
        return Finish();
    }

    int Finish() {
        const int status = WaitChild(child_, 20000);
        child_ = -1;
        return status;
    }

    std::string Stdout() const { return ReadFile(Path("stdout.txt")); }

    pid_t child_ = -1;
};

TEST_F(WindowTest, StartLogsItsStepsInOrderAndTheEndReleasesEverything) {
    StartProgram();
    EXPECT_EQ(WaitForReport(), "samples=0 fullscreen=0 size=640x120");
    EXPECT_EQ(StopProgram(), 0);
    const std::string expected =
        "Start new log...\ntimer\nrbow\nrbow init\nWIN32 init video\n"
        "*** OpenGL Software Emulation - update driver!\n"
        "get accurate timer - 1st call\nflip - 1st call\nBGRA ext supported\nTexture size limit: 16384\n"
        "init fbo\n2D VP\nOGRB init [OK]\nCptn\nNetwork\nInput\nWindow mode\nCreate DXin\nreptr\ngetexe\ncd\n"
        "exepath=curdir= " + TestProgramDirectory() + "\nInit Finalized\n"
        "TSM_ON_QUIT\nShut down TSM\ntsm is shut down\n";
    EXPECT_EQ(ReadLog(), expected);
    EXPECT_EQ(Stdout(), "samples=0 fullscreen=0 size=640x120\nexit\n");
}

// Capabilities come from the extension string, names matched as whole words.
// The driver's string changes with MESA_EXTENSION_OVERRIDE (it also drops its
// always-on names then), so the flags are checked against the string itself.
TEST_F(WindowTest, CapabilitiesFollowTheExtensionString) {
    for (const char* override : {"", "-GL_EXT_bgra", "-GL_ARB_fragment_program"}) {
        SetUp();
        gProbe.extensionOverride = override;
        gProbe.beforeLoop = [] {
            const GLCapabilities& gl = Renderer()->gl;
            std::printf("multitexture=%d shaders=%d bgra=%d\n%s\n", gl.multitexture, gl.shaderObjects,
                        Renderer()->window.bgraSupported, PlatformGLExtensions().c_str());
            std::fflush(stdout);
        };
        StartProgram();
        WaitForReport();
        EXPECT_EQ(StopProgram(), 0);
        const std::string out = Stdout();
        const size_t flags = out.find("multitexture=");
        ASSERT_NE(flags, std::string::npos) << out;
        const size_t listStart = out.find('\n', flags) + 1;
        const std::string extensions = out.substr(listStart, out.find('\n', listStart) - listStart);
        const std::string words = " " + extensions + " ";
        auto has = [&](const char* name) { return words.find(" " + std::string(name) + " ") != std::string::npos; };
        const bool bgra = extensions.find("GL_EXT_bgra") != std::string::npos ||
                          extensions.find("_texture_format_BGRA8888") != std::string::npos;
        char expected[64];
        std::snprintf(expected, sizeof expected, "multitexture=%d shaders=%d bgra=%d", has("GL_ARB_multitexture"),
                      has("GL_ARB_fragment_program"), bgra);
        EXPECT_EQ(out.substr(flags, std::strlen(expected)), expected) << "override '" << override << "'";
        if (std::strcmp(override, "-GL_ARB_fragment_program") == 0) {
            EXPECT_FALSE(has("GL_ARB_fragment_program"));
            EXPECT_TRUE(has("GL_ARB_fragment_program_shadow"));  // starts with the name, is not it
        }
        // Without BGRA the log names the whole extension string.
        const std::string log = ReadLog();
        EXPECT_NE(log.find(bgra ? "flip - 1st call\nBGRA ext supported\nTexture size limit: 16384\n"
                                : "flip - 1st call\nBGRA ext NOT supported\n" + extensions + "\nTexture size limit: "),
                  std::string::npos)
            << log;
        TearDown();
    }
}

TEST_F(WindowTest, WindowedClientAreaHasTheAskedSizeCentredOnTheScreen) {
    struct Case {
        int32_t width, height;
        int x, y, expectedWidth, expectedHeight;
    };
    // Xvfb's screen is 1280 x 1024 and all of it is usable; 0 means the desktop's size.
    const Case cases[] = {{640, 120, 320, 452, 640, 120}, {333, 77, 473, 473, 333, 77}, {0, 0, 0, 0, 1280, 1024}};
    for (const Case& c : cases) {
        SetUp();
        gProbe.width = c.width;
        gProbe.height = c.height;
        gProbe.caption = "Centred";
        StartProgram();
        WaitForReport();
        const XWindowId window = WaitForXWindow("Centred", 10000);
        ASSERT_NE(window, 0u);
        const XWindowInfo info = QueryXWindow(window);
        EXPECT_TRUE(info.viewable);
        EXPECT_EQ(info.x, c.x) << c.width << "x" << c.height;
        EXPECT_EQ(info.y, c.y) << c.width << "x" << c.height;
        EXPECT_EQ(info.width, c.expectedWidth);
        EXPECT_EQ(info.height, c.expectedHeight);
        EXPECT_EQ(StopProgram(), 0);
        TearDown();
    }
}

TEST_F(WindowTest, MultisamplingHalvesTheAskedCountUntilTheDisplayOffersOne) {
    // The software rasteriser offers 4 samples per pixel only: 8 fails and
    // gives 4; 6 fails and 3 is granted as 4; 0 asks for none.
    const struct {
        int32_t asked;
        const char* report;
    } cases[] = {{0, "samples=0"}, {1, "samples=4"}, {4, "samples=4"}, {6, "samples=4"}, {8, "samples=4"}};
    for (const auto& c : cases) {
        SetUp();
        gProbe.samples = c.asked;
        StartProgram();
        EXPECT_EQ(WaitForReport().rfind(c.report, 0), 0u) << "asked " << c.asked;
        EXPECT_EQ(StopProgram(), 0);
        TearDown();
    }
}

TEST_F(WindowTest, CaptionIsLatin1AndShowsPauseWhileTheFocusIsElsewhere) {
    gProbe.caption = "Gr\xFC\xDF" "e";  // Latin-1
    StartProgram();
    WaitForReport();
    const XWindowId window = WaitForXWindow("Grüße", 10000);
    ASSERT_NE(window, 0u);
    FocusXWindow(window);
    const pid_t other = StartChild([] { ::execlp("xlogo", "xlogo", static_cast<char*>(nullptr)); }, "/dev/null");
    const XWindowId logo = WaitForXWindow("xlogo", 10000);
    ASSERT_NE(logo, 0u);

    FocusXWindow(logo);
    EXPECT_TRUE(WaitUntil([&] { return XWindowName(window) == "Grüße <pause>"; }, 5000)) << XWindowName(window);
    FocusXWindow(window);
    EXPECT_TRUE(WaitUntil([&] { return XWindowName(window) == "Grüße"; }, 5000)) << XWindowName(window);
    ::kill(other, SIGTERM);
    WaitChild(other, 5000);

    EXPECT_EQ(StopProgram(), 0);
    const std::string log = ReadLog();
    EXPECT_NE(log.find("TSM_ON_PAUSE\nTSM_ON_RESUME\nTSM_ON_QUIT\n"), std::string::npos) << log;
}

TEST_F(WindowTest, DebugRunNeverPauses) {
    gProbe.debugRun = 1;
    gProbe.caption = "Debugged";
    StartProgram();
    WaitForReport();
    const XWindowId window = WaitForXWindow("Debugged", 10000);
    ASSERT_NE(window, 0u);
    FocusXWindow(window);
    const pid_t other = StartChild([] { ::execlp("xlogo", "xlogo", static_cast<char*>(nullptr)); }, "/dev/null");
    const XWindowId logo = WaitForXWindow("xlogo", 10000);
    FocusXWindow(logo);
    EXPECT_FALSE(WaitUntil([&] { return XWindowName(window) != "Debugged"; }, 1000));
    ::kill(other, SIGTERM);
    WaitChild(other, 5000);
    EXPECT_EQ(StopProgram(), 0);
    EXPECT_EQ(ReadLog().find("TSM_ON_PAUSE"), std::string::npos);
}

// The ways a user or the system ends a running program: each runs the whole
// program end (quit callback, release steps) and exits with status 0.
TEST_F(WindowTest, CloseButtonEscapeAndSignalsEndTheProgramInOrder) {
    const struct {
        const char* how;
        void (*act)(XWindowId window, pid_t child);
    } cases[] = {
        {"close button", [](XWindowId window, pid_t) { CloseXWindow(window); }},
        {"Escape", [](XWindowId window, pid_t) {
             FocusXWindow(window);
             PressXKey(9);  // Escape
         }},
        {"SIGTERM", [](XWindowId, pid_t child) { ::kill(child, SIGTERM); }},
        {"SIGINT", [](XWindowId, pid_t child) { ::kill(child, SIGINT); }},
    };
    for (const auto& c : cases) {
        SetUp();
        gProbe.caption = "Ending";
        StartProgram();
        WaitForReport();
        const XWindowId window = WaitForXWindow("Ending", 10000);
        ASSERT_NE(window, 0u);
        c.act(window, child_);
        EXPECT_EQ(Finish(), 0) << c.how;
        const std::string log = ReadLog();
        EXPECT_NE(log.find("Init Finalized\nTSM_ON_QUIT\nShut down TSM\ntsm is shut down\n"), std::string::npos)
            << c.how << ":\n" << log;
        EXPECT_EQ(Stdout().substr(Stdout().find('\n') + 1), "exit\n") << c.how;
        TearDown();
    }
}

// Xvfb offers one display mode, its screen's 1280 x 1024: full screen takes
// only that; any other size beeps, logs and falls back to a centred window.
TEST_F(WindowTest, FullScreenTakesOnlyAnExactDisplayMode) {
    const struct {
        int32_t width, height;
        const char* report;
        int x, y;
        bool refused;
    } cases[] = {
        {1280, 1024, "samples=0 fullscreen=1 size=1280x1024", 0, 0, false},
        {800, 600, "samples=0 fullscreen=0 size=800x600", 240, 212, true},
    };
    for (const auto& c : cases) {
        SetUp();
        gProbe.width = c.width;
        gProbe.height = c.height;
        gProbe.fullScreen = 1;
        gProbe.caption = "Full";
        StartProgram();
        EXPECT_EQ(WaitForReport(), c.report);
        const XWindowInfo info = QueryXWindow(WaitForXWindow("Full", 10000));
        EXPECT_EQ(info.x, c.x) << c.width;
        EXPECT_EQ(info.y, c.y) << c.width;
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.height, c.height);
        EXPECT_EQ(StopProgram(), 0);
        EXPECT_EQ(ReadLog().find("Window mode\nNo Fullscreen Mode available\nCreate DXin\n") != std::string::npos,
                  c.refused)
            << ReadLog();
        TearDown();
    }
}

TEST_F(WindowTest, LeavingFullScreenGivesBackTheCentredWindow) {
    gProbe.width = 1280;
    gProbe.height = 1024;
    gProbe.fullScreen = 1;
    gProbe.caption = "Back";
    gProbe.beforeLoop = [] {
        SetScreenMode(640, 120, 0, 0);
        std::printf("fullscreen=%d\n", IsFullScreen());
        std::fflush(stdout);
    };
    StartProgram();
    WaitForReport();
    const XWindowId window = WaitForXWindow("Back", 10000);
    EXPECT_TRUE(WaitUntil([&] { return QueryXWindow(window).width == 640 && QueryXWindow(window).x == 320; }, 5000));
    const XWindowInfo info = QueryXWindow(window);
    EXPECT_EQ(info.x, 320);
    EXPECT_EQ(info.y, 452);
    EXPECT_EQ(info.height, 120);
    EXPECT_EQ(StopProgram(), 0);
    EXPECT_NE(Stdout().find("fullscreen=0\n"), std::string::npos);
}

TEST_F(WindowTest, HiddenStartKeepsTheWindowUnmapped) {
    gProbe.show = false;
    gProbe.caption = "Hidden";
    StartProgram();
    EXPECT_EQ(WaitForReport(), "samples=0 fullscreen=0 size=640x120");
    const XWindowId window = WaitForXWindow("Hidden", 10000);
    ASSERT_NE(window, 0u) << ::testing::PrintToString(XWindowNames());
    EXPECT_FALSE(QueryXWindow(window).viewable);
    EXPECT_EQ(StopProgram(), 0);
}

// The software-driver warning: a message box only when the program ships
// "opengldriver.txt", with its text or, when it is empty, the built-in one.
TEST_F(WindowTest, DriverNoteFileShowsOneWarningBoxThatReturnDismisses) {
    for (const char* note : {"Install a driver with hardware OpenGL.", ""}) {
        SetUp();
        std::ofstream(Path("opengldriver.txt")) << note;
        StartProgram();
        const XWindowId box = WaitForXWindow("No OpenGL Hardware Drivers", 20000);
        ASSERT_NE(box, 0u) << "note '" << note << "' " << ::testing::PrintToString(XWindowNames());
        EXPECT_EQ(ReadFile(Path("stdout.txt")), "");  // the start waits for the box
        // Return dismisses it (pressed again should the box not have been
        // ready for keys yet: it appears before it reads them).
        EXPECT_TRUE(WaitUntil(
            [&] {
                FocusXWindow(box);
                PressXKey(36);
                return WaitUntil([] { return FindXWindow("No OpenGL Hardware Drivers") == 0; }, 1000);
            },
            20000));
        EXPECT_EQ(WaitForReport(), "samples=0 fullscreen=0 size=640x120");
        EXPECT_EQ(StopProgram(), 0);
        TearDown();
    }
}

TEST_F(WindowTest, WithoutADisplayTheMainProgramRunsWindowlessAndSaysWhyOnce) {
    const std::string start = dir_.string();
    child_ = StartChild(
        [start] {
            ::unsetenv("DISPLAY");
            ::freopen((start + "/stderr.txt").c_str(), "w", stderr);
            if (::chdir(start.c_str()) != 0) ::_exit(97);
            ProgramDefinition program;
            program.applySettings = ProbeSettings;
            program.mainProgram = [] {
                std::printf("main program ran; window %s\n", Renderer()->window.window == nullptr ? "none" : "made");
                // Frames are still paced at the program's rate (60 per second; a frame
                // may come up to a millisecond early).
                const double began = ProgramTime();
                for (int frame = 0; frame < 30; ++frame) PresentFrame();
                std::printf("30 frames paced: %s\n", ProgramTime() - began >= 28 * 1000.0 / 60 ? "yes" : "no");
            };
            static char name[] = "probe";
            char* argv[] = {name, nullptr};
            RunProgram(1, argv, program);
        },
        Path("stdout.txt").string());
    EXPECT_EQ(Finish(), 0);
    EXPECT_EQ(Stdout(), "main program ran; window none\n30 frames paced: yes\nexit\n");
    const std::string error = ReadFile(Path("stderr.txt"));
    EXPECT_EQ(error.rfind("No window can be opened: ", 0), 0u) << error;
    EXPECT_EQ(error.find('\n'), error.size() - 1) << error;  // one line
    const std::string log = ReadLog();
    EXPECT_EQ(log.rfind("Start new log...\ntimer\nrbow\nrbow init\nWindow creation failed: ", 0), 0u) << log;
}

}  // namespace
