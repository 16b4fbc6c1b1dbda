#include "runtime/host/program_end.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "runtime/host/debug_log.h"
#include "runtime/host/runtime_host.h"
#include "runtime/values/last_error.h"
#include "support/program_ending.h"
#include "support/temp_dir.h"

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
