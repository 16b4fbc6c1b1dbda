// The platform queries that reach the window: GL entry points and the window
// around a child process, in a whole program run in a forked child.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "runtime/files/child_process.h"
#include "runtime/files/platform_queries.h"
#include "runtime/host/main_window.h"
#include "support/program_child.h"
#include "support/temp_dir.h"

namespace {

// Settings reads this inside the forked child, so each test sets it before StartProgramChild.
bool gFullScreen = false;

void Settings(ProgramSettings& settings) {
    settings.windowWidth = gFullScreen ? 1280 : 320;
    settings.windowHeight = gFullScreen ? 1024 : 200;
    settings.fullScreen = gFullScreen ? 1 : 0;
    settings.framesPerSecond = 60;
    settings.programName = "Queries";
}

using WindowQueriesTest = TempDirTest;

TEST_F(WindowQueriesTest, GLEntryPointsAndExtensionsComeFromTheContext) {
    gFullScreen = false;
    ProgramDefinition program;
    program.applySettings = Settings;
    program.mainProgram = [] {
        // Extension names and function names are both looked up; a truncated extension name, an
        // unknown function and an empty key each report 0.
        for (const char* key : {"GLEXT:GL_ARB_multitexture", "GLEXT:glActiveTextureARB", "GLEXT:glGenFramebuffersEXT",
                                "GLEXT:glCreateShaderObjectARB", "GLEXT:glMadeUpFunctionARB",
                                "GLEXT:GL_ARB_fragment_program_shado", "GLEXT:"}) {
            std::printf("%s=%s\n", key, PlatformInfo(key).text);
        }
    };
    // The child's standard output goes to out.txt, which is compared once WaitChild has returned
    // 0.
    const pid_t child = StartProgramChild(program, dir_.string(), Path("out.txt").string());
    EXPECT_EQ(WaitChild(child, 20000), 0);
    EXPECT_EQ(ReadFile(Path("out.txt")),
              "GLEXT:GL_ARB_multitexture=1\nGLEXT:glActiveTextureARB=1\nGLEXT:glGenFramebuffersEXT=1\n"
              "GLEXT:glCreateShaderObjectARB=1\nGLEXT:glMadeUpFunctionARB=0\n"
              "GLEXT:GL_ARB_fragment_program_shado=0\nGLEXT:=0\nexit\n");
}

// Another program never starts behind a full-screen window.
TEST_F(WindowQueriesTest, RunningAProgramLeavesFullScreen) {
    // The program starts with a full-screen 1280 by 1024 window.
    gFullScreen = true;
    ProgramDefinition program;
    program.applySettings = Settings;
    program.mainProgram = [] {
        std::printf("full screen %d\n", IsFullScreen());
        int32_t code = -1;
        // RunProcess leaves full screen, then reports that true started and exited with code 0.
        const int32_t started = RunProcess("true", 1, 1, code);
        std::printf("started %d, code %d, full screen %d\n", started, code, IsFullScreen());
    };
    const pid_t child = StartProgramChild(program, dir_.string(), Path("out.txt").string());
    EXPECT_EQ(WaitChild(child, 20000), 0);
    EXPECT_EQ(ReadFile(Path("out.txt")), "full screen 1\nstarted 1, code 0, full screen 0\nexit\n");
}

}  // namespace
