// Other programs, started as child processes of this one without a shell.
#pragma once

#include <string>
#include <vector>

// True when path names a regular file that this process may execute.
bool PlatformIsExecutableFile(const char* path);

struct ProcessRun {
    bool started = false;  // the program is running (or ran): it was executed
    bool ended = false;    // it ended within the wait
    int exitCode = 0;      // when ended: its exit status, or 128 + the signal that ended it
};

// Runs the program at path; arguments[0] is the name it sees as its own.
// Standard input reads /dev/null, and no descriptor beyond 0, 1 and 2 reaches
// the program. waitMs < 0 waits for the end. waitMs >= 0 waits at most that
// long; a program still running then goes on by itself, and is no child of
// this process, so that it never lingers as a zombie.
ProcessRun PlatformRunProcess(const char* path, const std::vector<std::string>& arguments, int waitMs);
