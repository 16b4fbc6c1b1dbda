// A program run in a forked child of the test, so that it may end its process
// (the program end exits) while the test watches and acts from outside. Fork
// before this process opens any window or X connection of its own.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

// Runs body in a child whose standard output goes to stdoutPath; a body that
// returns (instead of ending the program) makes the child exit with 99.
inline pid_t StartChild(const std::function<void()>& body, const std::string& stdoutPath) {
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (std::freopen(stdoutPath.c_str(), "w", stdout) == nullptr) ::_exit(98);
        body();
        std::fflush(stdout);
        ::_exit(99);
    }
    return pid;
}

// The child's exit status, 128 + the signal that ended it, or -1 when it has
// not ended within timeoutMs (it is killed then).
inline int WaitChild(pid_t pid, int timeoutMs) {
    for (int waited = 0;; waited += 10) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (done < 0 || waited >= timeoutMs) break;
        const timespec pause{0, 10 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -1;
}
