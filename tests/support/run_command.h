// Runs a shell command for the tests of built programs: its exit status and
// everything it wrote to standard output and standard error.
#pragma once

#include <cstdio>
#include <string>

struct CommandRun {
    int status = -1;
    std::string output;
};

inline CommandRun RunCommand(const std::string& command) {
    // The shell reports the status after the output, so no wait-status decoding is needed.
    const std::string wrapped = "(" + command + ") 2>&1 </dev/null; echo \"exit=$?\"";
    CommandRun run;
    FILE* pipe = popen(wrapped.c_str(), "r");
    if (pipe == nullptr) return run;
    char piece[4096];
    size_t got = 0;
    while ((got = std::fread(piece, 1, sizeof piece, pipe)) > 0) run.output.append(piece, got);
    pclose(pipe);
    const size_t mark = run.output.rfind("exit=");
    if (mark == std::string::npos) return run;
    run.status = std::stoi(run.output.substr(mark + 5));
    run.output.erase(mark);
    return run;
}
