#include "runtime/platform/os_processes.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>

namespace {

// What the processes started here tell the caller through a close-on-exec
// pipe. The pipe reaches its end when the program was executed (or failed) and
// every helper process has gone, so reading it to the end is the whole wait.
enum MessageKind : int32_t { kExecFailed = 1, kEnded = 2, kRunning = 3 };

struct Message {
    int32_t kind;
    int32_t value;
};

void SendMessage(int pipe, int32_t kind, int32_t value) {
    const Message message{kind, value};
    while (::write(pipe, &message, sizeof message) < 0 && errno == EINTR) {
    }
}

int DecodeStatus(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 0;
}

int WaitFor(pid_t pid, int options) {
    int status = 0;
    pid_t done;
    do {
        done = ::waitpid(pid, &status, options);
    } while (done < 0 && errno == EINTR);
    return done == pid ? status : -1;
}

// Closes every descriptor from first up to last inclusive.
void CloseRange(int first, int last, int fallbackLimit) {
    if (first > last) return;
    if (::close_range(static_cast<unsigned>(first), static_cast<unsigned>(last), 0) == 0) return;
    // A kernel without close_range: one by one up to the descriptor limit.
    for (int fd = first; fd <= last && fd < fallbackLimit; ++fd) ::close(fd);
}

// Runs in the new process. Between fork and exec only async-signal-safe calls:
// another thread may have held the allocator's lock at the fork.
[[noreturn]] void ExecuteProgram(const char* path, char* const* argv, int devNull, int report, int fdLimit) {
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &standard, nullptr);  // the run-time's own choice is no program's

    if (::dup2(devNull, STDIN_FILENO) < 0) {
        SendMessage(report, kExecFailed, errno);
        ::_exit(127);
    }
    // The report pipe closes itself at exec; every other descriptor goes now.
    CloseRange(3, report - 1, fdLimit);
    CloseRange(report + 1, INT_MAX, fdLimit);
    ::execv(path, argv);
    SendMessage(report, kExecFailed, errno);
    ::_exit(127);
}

// In the helper process of a limited wait: starts the program, reports how it
// went within waitMs, and ends. A program still running is then adopted by the
// system, which collects it when it ends.
[[noreturn]] void RunAndReport(const char* path, char* const* argv, int devNull, int report, int fdLimit,
                               int waitMs) {
    const pid_t child = ::fork();
    if (child == 0) ExecuteProgram(path, argv, devNull, report, fdLimit);
    if (child < 0) {
        SendMessage(report, kExecFailed, errno);
        ::_exit(0);
    }
    for (int waited = 0;; waited += 10) {
        int status = 0;
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child) {
            SendMessage(report, kEnded, DecodeStatus(status));
            ::_exit(0);
        }
        if (waited >= waitMs || (done < 0 && errno != EINTR)) break;
        const timespec step{0, 10 * 1000 * 1000};
        ::nanosleep(&step, nullptr);
    }
    SendMessage(report, kRunning, 0);
    ::_exit(0);
}

// A close-on-exec copy of fd at 3 or above (never standard input, output or
// error, which the new process rearranges); the original is closed.
int AboveStandard(int fd) {
    if (fd < 0 || fd > STDERR_FILENO) return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    ::close(fd);
    return moved;
}

}  // namespace

bool PlatformIsExecutableFile(const char* path) {
    struct stat info {};
    return ::stat(path, &info) == 0 && S_ISREG(info.st_mode) && ::access(path, X_OK) == 0;
}

ProcessRun PlatformRunProcess(const char* path, const std::vector<std::string>& arguments, int waitMs) {
    ProcessRun run;
    if (arguments.empty()) return run;
    // Everything the new process needs is made before the fork.
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const long openMax = ::sysconf(_SC_OPEN_MAX);
    const int fdLimit = openMax > 0 && openMax < INT_MAX ? static_cast<int>(openMax) : 65536;

    const int devNull = AboveStandard(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    int pipeEnds[2];
    if (devNull < 0 || ::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        if (devNull >= 0) ::close(devNull);
        return run;
    }
    const int readEnd = AboveStandard(pipeEnds[0]);
    const int report = AboveStandard(pipeEnds[1]);
    const pid_t pid = readEnd < 0 || report < 0 ? -1 : ::fork();
    if (pid == 0) {
        if (waitMs < 0) ExecuteProgram(path, argv.data(), devNull, report, fdLimit);
        RunAndReport(path, argv.data(), devNull, report, fdLimit, waitMs);
    }
    ::close(devNull);
    if (report >= 0) ::close(report);
    if (pid < 0) {
        if (readEnd >= 0) ::close(readEnd);
        return run;
    }

    bool execFailed = false;
    Message message{};
    for (;;) {
        const ssize_t got = ::read(readEnd, &message, sizeof message);
        if (got < 0 && errno == EINTR) continue;
        if (got != static_cast<ssize_t>(sizeof message)) break;  // the end: all writers are gone
        if (message.kind == kExecFailed) execFailed = true;
        if (message.kind == kEnded) {
            run.ended = true;
            run.exitCode = message.value;
        }
    }
    ::close(readEnd);
    const int status = WaitFor(pid, 0);  // the program itself, or the helper, which has ended
    if (execFailed) return ProcessRun{};
    run.started = true;
    if (waitMs < 0 && status >= 0) {
        run.ended = true;
        run.exitCode = DecodeStatus(status);
    }
    return run;
}
