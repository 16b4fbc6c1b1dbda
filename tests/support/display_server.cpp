/*
 * Starts Xvfb in a forked child and reads its display number from a pipe, then points DISPLAY at
 * it for this process and its children. The child's pid goes into gServer, which StopDisplayServer
 * uses to terminate and reap it. Stopping without a successful start, or a second time, does
 * nothing.
 */
#include "support/display_server.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

pid_t gServer = -1;

}  // namespace

bool StartDisplayServer(std::string& error) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        error = "no pipe for Xvfb";
        return false;
    }
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        error = "cannot fork for Xvfb";
        return false;
    }
    if (pid == 0) {
        // The server goes when the test program goes, even after a crash.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // prctl only covers a parent that dies after it runs; if the parent had already died, the
        // child was reparented and exits here instead of leaving a server behind.
        if (::getppid() != parent) ::_exit(127);
        ::close(pipeEnds[0]);
        const std::string fd = std::to_string(pipeEnds[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                 "-noreset", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    // Xvfb writes its display number once it accepts connections.
    std::string number;
    pollfd wait{pipeEnds[0], POLLIN, 0};
    // Each byte must arrive within 20 seconds. End of file, a read error, a timeout or the newline
    // ends the number, so an Xvfb that failed to exec leaves it empty.
    while (::poll(&wait, 1, 20000) > 0) {
        char c;
        if (::read(pipeEnds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    ::close(pipeEnds[0]);
    if (number.empty()) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        error = "Xvfb did not start (is it installed? scripts/setup installs it)";
        return false;
    }
    gServer = pid;
    const std::string display = ":" + number;
    ::setenv("DISPLAY", display.c_str(), 1);
    ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    ::unsetenv("WAYLAND_DISPLAY");
    return true;
}

void StopDisplayServer() {
    if (gServer <= 0) return;
    ::kill(gServer, SIGTERM);
    ::waitpid(gServer, nullptr, 0);
    gServer = -1;
}
