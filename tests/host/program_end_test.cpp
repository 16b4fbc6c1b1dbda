#include "runtime/host/program_end.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/files/data_pack.h"
#include "runtime/files/file_channels.h"
#include "runtime/files/files_state.h"
#include "runtime/host/debug_log.h"
#include "runtime/host/runtime_host.h"
#include "runtime/values/last_error.h"
#include "support/program_ending.h"
#include "support/temp_dir.h"
#include "tools/mzpack/pack_writer.h"

namespace {

int quitCalls = 0;

// A quit callback that asks for the end again, as programs may do.
void QuitThatEndsAgain() {
    ++quitCalls;
    DebugLog("quit callback\n");
    EndProgram();
    DebugLog("after nested end\n");
}

void QuitThatRaisesAnError() {
    SetLastError(kErrorOutOfBounds);
    EndProgram();  // falls through: the end has begun
    DebugLog("error fell through\n");
}

const FunctionTableEntry kQuitEndsAgain[] = {{QuitThatEndsAgain, "TSM_ON_QUIT"}, {nullptr, nullptr}};
const FunctionTableEntry kQuitRaisesError[] = {{QuitThatRaisesAnError, "TSM_ON_QUIT"}, {nullptr, nullptr}};

int namedCalls = 0;
void Named() { ++namedCalls; }
const FunctionTableEntry kNamed[] = {{Named, "TSM_ON_PAUSE"}, {nullptr, nullptr}};

// Release steps that log their names: the log shows which ran, and in what order.
void QuitLogs() { DebugLog("quit\n"); }
void QuitLogsAndEndsAgain() {
    DebugLog("quit\n");
    EndProgram();  // ignored: the end has begun
}
void ReleaseMovieWindowReplaced() { DebugLog("replaced movie window step\n"); }
void ReleaseMovieWindow() { DebugLog("movie window\n"); }
void ReleaseChannels() { DebugLog("channels\n"); }
void ReleaseInput() { DebugLog("input\n"); }
// A run-time error in the clean-up: reading a channel that does not exist
// ends the program, which has begun to end already.
void ReleaseInputWithAnError() {
    DebugLog("input\n");
    ChannelReadInt32(8);
    DebugLog("the error fell through\n");
}
void ReleaseRenderer() { DebugLog("renderer\n"); }
void ReleaseMainWindow() { DebugLog("main window\n"); }

const FunctionTableEntry kQuitLogs[] = {{QuitLogs, "TSM_ON_QUIT"}, {nullptr, nullptr}};
const FunctionTableEntry kQuitLogsAndEndsAgain[] = {{QuitLogsAndEndsAgain, "TSM_ON_QUIT"}, {nullptr, nullptr}};

}  // namespace

// The end is observed from outside the ended process: its exit status, standard
// output (sent to a file in the child) and the diagnostics log.
class ProgramEndTest : public TempDirTest {
protected:
    void EndInChild(bool debugRun, const FunctionTableEntry* table, int code, int module, int line) {
        std::freopen(Path("stdout.txt").c_str(), "w", stdout);
        RuntimeHost& host = Host();
        host.settings.debugRun = debugRun ? 1 : 0;
        host.functionTable = table;
        SetSourcePosition(module, line);
        SetLastError(code);
        SetSourcePosition(module, line + 5);
        EndProgram();
    }
};

TEST_F(ProgramEndTest, ExitsWithStatusZeroAndSaysExit) {
    EXPECT_EXIT(EndInChild(false, nullptr, kErrorNoSuchFile, 1, 10), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadFile(Path("stdout.txt")), "exit\n");
    EXPECT_EQ(ReadLog(), "");  // no report without debugRun, and no window to shut down
}

TEST_F(ProgramEndTest, DebugRunWritesTheEndReport) {
    EXPECT_EXIT(EndInChild(true, nullptr, kErrorNoSuchFile, 2, 40), ::testing::ExitedWithCode(0), "");
    // Code, the error's line minus one, the current line, the current module.
    EXPECT_EQ(ReadLog(), EndReport(3, 2, 45, 40));
}

TEST_F(ProgramEndTest, EndingInsideTheQuitCallbackCleansUpOnce) {
    EXPECT_EXIT(EndInChild(true, kQuitEndsAgain, kErrorSuccess, 0, 0), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadLog(), EndReport(0, 0, 5, 0) + "quit callback\nafter nested end\n");
    EXPECT_EQ(ReadFile(Path("stdout.txt")), "exit\n");
}

TEST_F(ProgramEndTest, AnErrorInsideTheCleanUpFallsThrough) {
    EXPECT_EXIT(EndInChild(false, kQuitRaisesError, kErrorSuccess, 0, 0), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadLog(), "error fell through\n");
    EXPECT_EQ(ReadFile(Path("stdout.txt")), "exit\n");
}

TEST(CallByName, CallsTheNamedFunctionOnly) {
    RuntimeHost& host = Host();
    const FunctionTableEntry* saved = host.functionTable;
    host.functionTable = kNamed;
    namedCalls = 0;
    EXPECT_EQ(CallByName("TSM_ON_PAUSE"), 1);
    EXPECT_EQ(CallByName("tsm_on_pause"), 0);  // names are case-sensitive
    EXPECT_EQ(CallByName("TSM_ON_QUIT"), 0);   // a missing callback is no error
    EXPECT_EQ(namedCalls, 1);
    host.functionTable = nullptr;
    EXPECT_EQ(CallByName("TSM_ON_PAUSE"), 0);
    host.functionTable = saved;
}

// The release table runs after the quit callback, once, in the table's order
// whatever order the subsystems filled it in; a step filled twice runs its
// last function. Neither a quit callback that asks for the end again nor a
// step that raises a run-time error runs anything twice or stops the rest.
TEST_F(ProgramEndTest, ReleaseStepsRunOnceInTheTablesOrderAfterTheQuitCallback) {
    struct Case {
        const char* name;
        const FunctionTableEntry* quit;
        EndStepFunction input;
        const char* log;
    };
    const Case cases[] = {
        {"plain", kQuitLogs, ReleaseInput, "quit\nmovie window\nchannels\ninput\nrenderer\nmain window\n"},
        {"quit ends again", kQuitLogsAndEndsAgain, ReleaseInput,
         "quit\nmovie window\nchannels\ninput\nrenderer\nmain window\n"},
        {"a step raises an error", kQuitLogs, ReleaseInputWithAnError,
         "quit\nmovie window\nchannels\ninput\nthe error fell through\nrenderer\nmain window\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(Path("ErrorLog.txt"));
        EXPECT_EXIT(
            {
                std::freopen(Path("stdout.txt").c_str(), "w", stdout);
                Host().functionTable = c.quit;
                for (int step = 0; step < static_cast<int>(EndStep::Count); ++step) {
                    SetEndStep(static_cast<EndStep>(step), nullptr);  // only the steps below
                }
                SetEndStep(EndStep::MainWindow, ReleaseMainWindow);
                SetEndStep(EndStep::MovieWindow, ReleaseMovieWindowReplaced);
                SetEndStep(EndStep::Renderer, ReleaseRenderer);
                SetEndStep(EndStep::Input, c.input);
                SetEndStep(EndStep::Channels, ReleaseChannels);
                SetEndStep(EndStep::MovieWindow, ReleaseMovieWindow);
                EndProgram();
            },
            ::testing::ExitedWithCode(0), "");
        EXPECT_EQ(ReadLog(), c.log);
        EXPECT_EQ(ReadFile(Path("stdout.txt")), "exit\n");
    }
}

TEST_F(ProgramEndTest, TheHostsExitCodeIsTheProcessStatus) {
    EXPECT_EXIT(
        {
            Host().exitCode = 3;
            EndProgram();
        },
        ::testing::ExitedWithCode(3), "");
}

// A resolver in temporary-file mode writes a packed entry to the temporary
// folder for a consumer that needs a path; the end deletes it.
TEST_F(ProgramEndTest, NoResolversTemporaryFileOutlivesTheProgram) {
    std::vector<uint8_t> pack;
    std::string error;
    ASSERT_TRUE(BuildPack({{"MUSIC.WAV", {'R', 'I', 'F', 'F'}}}, {}, pack, error)) << error;
    const std::string packPath = Path("program.bin").string();
    std::ofstream(packPath, std::ios::binary).write(reinterpret_cast<const char*>(pack.data()),
                                                   static_cast<std::streamsize>(pack.size()));
    EXPECT_EXIT(
        {
            SetDataPack(packPath.c_str(), packPath.c_str());
            BasicString result;
            if (!LoadWholeFile(Files().mediaResolver, "Media/music.wav", result, false)) std::_Exit(2);
            const std::string made(result.View());
            if (!std::filesystem::is_regular_file(made)) std::_Exit(3);
            std::ofstream(Path("made.txt")) << made;
            EndProgram();
        },
        ::testing::ExitedWithCode(0), "");
    const std::string made = ReadFile(Path("made.txt"));
    ASSERT_FALSE(made.empty());
    EXPECT_EQ(std::filesystem::path(made).parent_path(), dir_);  // the test's temporary folder
    EXPECT_FALSE(std::filesystem::exists(made));
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
        EXPECT_NE(entry.path().filename().string().rfind("daz", 0), 0u) << entry.path();
    }
}
