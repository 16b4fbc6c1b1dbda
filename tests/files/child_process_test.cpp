/*
 * Tests how RunProcess and OpenDocument start other programs. The command line is split with
 * Windows quoting and no shell. The program is looked up in the test executable's folder first and
 * then in absolute PATH entries. The exit status, or 128 plus the signal, comes back through the
 * last argument. A program that is not waited for is left as no child of this process.
 * RunProcessTest writes scripts into a bin folder placed first in PATH, and each script writes
 * what it saw to the file named by MZ_OUT.
 */
#include "runtime/files/child_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "files/query_fixture.h"
#include "runtime/host/debug_log.h"

namespace fs = std::filesystem;

namespace {

// The folder of the running test binary, read from /proc/self/exe.
fs::path ExecutableFolder() { return fs::read_symlink("/proc/self/exe").parent_path(); }

// Removes a file it names when the test ends, also when it fails.
struct RemoveAtEnd {
    fs::path path;
    // The error_code overload does not throw, so a file that is already gone is simply ignored.
    ~RemoveAtEnd() {
        std::error_code error;
        fs::remove(path, error);
    }
};

bool WaitForFile(const fs::path& path) {
    // Polls every 10 ms, up to about ten seconds.
    for (int i = 0; i < 1000 && !fs::exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return fs::exists(path);
}

}  // namespace

// Programs are small scripts in the test's bin folder, first in PATH; what
// they see they write to $MZ_OUT.
class RunProcessTest : public QueryTest {
protected:
    void SetUp() override {
        QueryTest::SetUp();
        bin_ = Path("bin");
        out_ = Path("out.txt");
        // /usr/bin and /bin come after bin so the scripts' own commands are still found.
        environment_.Set("PATH", (bin_.string() + ":/usr/bin:/bin").c_str());
        environment_.Set("MZ_OUT", out_.c_str());
        // args prints each argument in brackets, so empty arguments and inner spaces stay visible.
        WriteScript(bin_ / "args", R"(for a in "$@"; do printf '[%s]' "$a"; done > "$MZ_OUT")");
        // Turned off for every test here; only the last one sets it again.
        Host().escapeEndsProgram = false;
    }

    void TearDown() override {
        Host().escapeEndsProgram = true;
        // Drops the table the quit test installs, so no later code calls its function.
        Host().functionTable = nullptr;
        QueryTest::TearDown();
    }

    std::string Output() const { return ReadFile(out_); }

    fs::path bin_;
    fs::path out_;
    // Tests preset it to a marker such as 7 or 9 to show that RunProcess overwrote it.
    int32_t code_ = -1;
};

TEST(SplitCommandLineTest, TheProgramNameKnowsNoEscapes) {
    // A quoted program name ends at the next quote even after a backslash, so the trailing
    // backslash stays in the name.
    EXPECT_EQ(SplitCommandLine(R"("C:\Program Files\tool\" -x)"),
              (std::vector<std::string>{R"(C:\Program Files\tool\)", "-x"}));
    // An unquoted backslash before a space is literal, and the space still splits.
    EXPECT_EQ(SplitCommandLine(R"(  tool\ "a b")"), (std::vector<std::string>{R"(tool\)", "a b"}));
    // A line of blanks gives no words at all.
    EXPECT_TRUE(SplitCommandLine(" \t ").empty());
}

TEST_F(RunProcessTest, ArgumentsArriveAsWindowsProgramsSplitThem) {
    struct Case {
        const char* commandLine;
        const char* seen;
    };
    // Quotes group and are removed, and backslashes are literal unless they precede a quote. Shell
    // characters and single quotes are plain text, so nothing expands and 'x y' splits at its
    // space.
    const Case cases[] = {
        {R"(args a "b c" d)", "[a][b c][d]"},
        {R"(args "" x "")", "[][x][]"},
        {R"(args a\"b)", R"([a"b])"},
        {R"(args "a \"quoted\" word")", R"([a "quoted" word])"},
        {R"(args a\\\"b)", R"([a\"b])"},   // 2n + 1 backslashes: n and a quote
        {R"(args a\\"b c")", R"([a\b c])"},  // 2n: n, and the quote groups
        {R"(args C:\dir\ \\server\share)", R"([C:\dir\][\\server\share])"},
        {"\"args\" \t one\ttwo  ", "[one][two]"},
        {"args $HOME `id` a|b a>b * 'x y'", "[$HOME][`id`][a|b][a>b][*]['x][y']"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commandLine);
        fs::remove(out_);
        // 1 means the program was started; with the second argument 1 it was also waited for, and
        // code_ holds its exit status.
        EXPECT_EQ(RunProcess(c.commandLine, 1, 1, code_), 1);
        EXPECT_EQ(code_, 0);
        EXPECT_EQ(Output(), c.seen);
    }
}

TEST_F(RunProcessTest, NoShellReadsTheCommandLine) {
    // The semicolon stays inside an argument, so no marker file is made.
    EXPECT_EQ(RunProcess("args a;touch marker", 1, 1, code_), 1);
    EXPECT_EQ(Output(), "[a;touch][marker]");
    EXPECT_EQ(RunProcess("a;touch x", 1, 1, code_), 0);  // no program "a;touch"
    EXPECT_EQ(RunProcess("args x && touch marker2 | touch marker3 $(touch marker4)", 1, 1, code_), 1);
    // None of the shell operators took effect; "marker4)" is the word the split produced.
    for (const char* name : {"marker", "x", "marker2", "marker3", "marker4", "marker4)"}) {
        EXPECT_FALSE(fs::exists(Path(name))) << name;
    }
}

TEST_F(RunProcessTest, WaitingGivesTheExitStatusOrTheSignal) {
    struct Case {
        const char* body;
        int32_t code;
    };
    const Case cases[] = {
        {"exit 0", 0}, {"exit 3", 3}, {"exit 255", 255}, {"kill -TERM $$", 128 + SIGTERM}, {"kill -KILL $$", 128 + SIGKILL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        WriteScript(bin_ / "status", c.body);
        code_ = -1;
        EXPECT_EQ(RunProcess("status with arguments", 1, 0, code_), 1);
        EXPECT_EQ(code_, c.code);
    }
}

TEST_F(RunProcessTest, NotWaitingReturnsAtOnceAndLeavesNoChild) {
    WriteScript(bin_ / "later", R"(sleep 1; echo done > "$MZ_OUT")");
    code_ = 7;
    // Not waiting: 1 comes back at once and code_ is set to 0.
    EXPECT_EQ(RunProcess("later", 0, 1, code_), 1);
    EXPECT_EQ(code_, 0);
    EXPECT_FALSE(fs::exists(out_));  // it did not wait for the end
    // The program is no child of this process: nothing to collect now or when
    // it ends, so it cannot linger as a zombie.
    errno = 0;
    // waitpid(-1, ..., WNOHANG) fails with ECHILD only when this process has no children at all.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    ASSERT_TRUE(WaitForFile(out_));
    // Still none after the script finished, so nothing was left to reap.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
}

TEST_F(RunProcessTest, LooksInTheExecutableFolderThenPathNeverTheWorkingDirectory) {
    // The pid makes the name unique, as the executable folder is not private to this test.
    const std::string name = "mz-probe-" + std::to_string(getpid());
    const RemoveAtEnd inExecutableFolder{ExecutableFolder() / name};
    WriteScript(inExecutableFolder.path, R"(echo executable-folder > "$MZ_OUT")");
    WriteScript(bin_ / name, R"(echo path > "$MZ_OUT")");
    // The executable folder is tried before the PATH entry of the same name.
    EXPECT_EQ(RunProcess(name.c_str(), 1, 1, code_), 1);
    EXPECT_EQ(Output(), "executable-folder\n");

    fs::remove(inExecutableFolder.path);
    EXPECT_EQ(RunProcess(name.c_str(), 1, 1, code_), 1);
    EXPECT_EQ(Output(), "path\n");

    // Empty, "." and relative PATH entries all mean the working directory.
    fs::remove(out_);
    WriteScript(Path(name), R"(echo working-directory > "$MZ_OUT")");
    environment_.Set("PATH", "::.:bin:./bin:/usr/bin:/bin");
    // Every relative entry is skipped, so with only /usr/bin and /bin left the name is not found
    // and nothing runs.
    EXPECT_EQ(RunProcess(name.c_str(), 1, 1, code_), 0);
    EXPECT_FALSE(fs::exists(out_));

    // A name with a separator is used as given.
    EXPECT_EQ(RunProcess(("./" + name).c_str(), 1, 1, code_), 1);
    EXPECT_EQ(Output(), "working-directory\n");
    // A backslash also counts as a separator and becomes '/', so bin\name runs the script in bin.
    EXPECT_EQ(RunProcess(("bin\\" + name).c_str(), 1, 1, code_), 1);
    EXPECT_EQ(Output(), "path\n");
}

TEST_F(RunProcessTest, AProgramThatCannotRunIsNotStarted) {
    WriteScript(bin_ / "plain", "exit 0");
    // Without the execute bit the file is found but cannot run.
    fs::permissions(bin_ / "plain", fs::perms::owner_read | fs::perms::owner_write);
    WriteScript(bin_ / "orphan", "exit 0");
    std::ofstream(bin_ / "orphan") << "#!/no/such/interpreter\n";  // found, but exec fails
    fs::create_directory(bin_ / "folder");
    // Each fails before anything runs, and code_ is set to 0.
    for (const char* commandLine : {"no-such-program", "plain", "orphan", "folder", "./missing/tool", "", "  "}) {
        SCOPED_TRACE(commandLine);
        code_ = 9;
        EXPECT_EQ(RunProcess(commandLine, 1, 1, code_), 0);
        EXPECT_EQ(code_, 0);
    }
}

TEST_F(RunProcessTest, StandardInputReadsNothing) {
    // This process's own standard input holds text: the program must not get it.
    int ends[2];
    // The pipe's contents become this process's standard input for the call; the saved copy
    // restores it before any check.
    ASSERT_EQ(pipe(ends), 0);
    ASSERT_EQ(write(ends[1], "inherited\n", 10), 10);
    close(ends[1]);
    const int saved = dup(STDIN_FILENO);
    dup2(ends[0], STDIN_FILENO);
    close(ends[0]);
    WriteScript(bin_ / "input", R"(cat > "$MZ_OUT")");
    const int32_t started = RunProcess("input", 1, 1, code_);
    dup2(saved, STDIN_FILENO);
    close(saved);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(code_, 0);
    // cat saw the end of input at once, so the program's standard input was empty rather than the
    // pipe.
    EXPECT_EQ(Output(), "");
}

TEST_F(RunProcessTest, OnlyStandardDescriptorsReachTheProgram) {
    constexpr int kHeld = 47;
    // Opened without O_CLOEXEC, so a plain exec would keep it.
    const int fd = open(Path("held").c_str(), O_CREAT | O_WRONLY, 0644);  // inheritable
    ASSERT_GE(fd, 0);
    // A fixed high number the script can look for.
    ASSERT_EQ(dup2(fd, kHeld), kHeld);
    close(fd);
    // Prints each of 0, 1, 2 and 47 that is open in the script's own process.
    WriteScript(bin_ / "fds", R"(for fd in 0 1 2 47; do [ -e /proc/$$/fd/$fd ] && printf '%s ' $fd; done > "$MZ_OUT")");

    EXPECT_EQ(RunProcess("fds", 1, 1, code_), 1);
    EXPECT_EQ(Output(), "0 1 2 ");
    // The same program started by the shell does see it.
    EXPECT_EQ(std::system((bin_ / "fds").c_str()), 0);
    EXPECT_EQ(Output(), "0 1 2 47 ");
    close(kHeld);
}

TEST_F(RunProcessTest, OpenDocumentHandsTheTargetOverAsOneArgument) {
    // This script is found first under the opener's name and records the arguments it gets.
    WriteScript(bin_ / "xdg-open", R"(printf '[%s]' "$@" > "$MZ_OUT")");
    fs::create_directory(Path("sub"));
    std::ofstream(Path("sub/read me.txt")) << "x";
    // Each target arrives as exactly one argument, with spaces and shell characters untouched.
    // Backslashes become '/', and a leading '-' gets "./" in front.
    const struct {
        const char* target;
        const char* seen;
    } cases[] = {
        {"https://example.org/a b?c=d&e=$HOME", "[https://example.org/a b?c=d&e=$HOME]"},
        {"sub/read me.txt", "[sub/read me.txt]"},
        {"sub\\read me.txt", "[sub/read me.txt]"},  // a file named with the program's separators
        {"-manual.pdf", "[./-manual.pdf]"},         // never read as an option
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        fs::remove(out_);
        OpenDocument(c.target);
        EXPECT_EQ(Output(), c.seen);
    }
    // A successful open logs nothing.
    EXPECT_EQ(ReadLog(), "");
}

TEST_F(RunProcessTest, OpenDocumentLogsWhenNothingCanOpenTheTarget) {
    // PATH holds only bin, where no opener exists yet.
    environment_.Set("PATH", bin_.c_str());  // no opener at all
    OpenDocument("a.txt");
    WriteScript(bin_ / "xdg-open", "exit 3");  // the opener knows no way
    OpenDocument("b.txt");
    // A missing opener and one that exits non-zero log the same kind of line.
    EXPECT_EQ(ReadLog(), "OpenDocument: nothing can open a.txt\nOpenDocument: nothing can open b.txt\n");

    // An opener still busy after a while is opening it; the program goes on.
    WriteScript(bin_ / "xdg-open", R"(echo $$ > "$MZ_OUT"; exec /bin/sleep 30)");
    OpenDocument("c.txt");
    // No new log line: an opener still running counts as opening the target.
    EXPECT_EQ(ReadLog(), "OpenDocument: nothing can open a.txt\nOpenDocument: nothing can open b.txt\n");
    const int opener = std::atoi(Output().c_str());
    ASSERT_GT(opener, 1);
    // Ends the left-over sleep so it does not outlive the test.
    kill(opener, SIGKILL);
}

namespace {
// Runs under the TSM_ON_QUIT name and logs "quit"; the null pair ends the table.
void QuitLogs() { DebugLog("quit\n"); }
const FunctionTableEntry kQuitLogs[] = {{QuitLogs, "TSM_ON_QUIT"}, {nullptr, nullptr}};
}  // namespace

TEST_F(RunProcessTest, OpenDocumentEndsTheProgramWhenEscapeEndsIt) {
    // The opener appends to the same ErrorLog.txt the log is read from, so the order of the two
    // lines shows which ran first.
    WriteScript(bin_ / "xdg-open", R"(printf '[%s]' "$@" > "$MZ_OUT"; echo opener >> "$TMPDIR/ErrorLog.txt")");
    Host().escapeEndsProgram = true;
    Host().functionTable = kQuitLogs;
    // EXPECT_EXIT runs the call in a child process, which OpenDocument must end with status 0
    // after starting the opener.
    EXPECT_EXIT(OpenDocument("manual.html"), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(Output(), "[manual.html]");
    EXPECT_EQ(ReadLog(), "quit\nopener\n");  // the run-time shut down before the opener ran
}
