// A whole run-time program (start, main program, end) in a forked child of
// the test, run from a given directory; the test watches its standard output.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "runtime/host/program_start.h"
#include "runtime/values/string_value.h"
#include "support/child_program.h"
#include "support/x_client.h"

// before, when given, runs in the child first.
inline pid_t StartProgramChild(const ProgramDefinition& program, const std::string& directory,
                               const std::string& stdoutPath, void (*before)() = nullptr) {
    return StartChild(
        [program, directory, before] {
            if (::chdir(directory.c_str()) != 0) ::_exit(97);
            if (before != nullptr) before();
            static char name[] = "program";
            char* argv[] = {name, nullptr};
            RunProgram(1, argv, program);
        },
        stdoutPath);
}

// A program runs in its executable's folder: its files are named by their
// full path in the test's folder ($TMPDIR while a TempDirTest runs).
inline BasicString InTestFolder(const char* name) {
    return StringConcat(StringConcat(std::getenv("TMPDIR"), "/"), name);
}

// Waits until the file holds text (anywhere in it); false after timeoutMs.
inline bool WaitForOutput(const std::string& path, const std::string& text, int timeoutMs) {
    return WaitUntil(
        [&] {
            FILE* file = std::fopen(path.c_str(), "rb");
            if (file == nullptr) return false;
            std::string content;
            char piece[4096];
            size_t got = 0;
            while ((got = std::fread(piece, 1, sizeof piece, file)) > 0) content.append(piece, got);
            std::fclose(file);
            return content.find(text) != std::string::npos;
        },
        timeoutMs);
}

// The main program RunMainInChild runs (one child at a time).
inline void (*gChildMain)() = nullptr;

// Runs main as the main program of a whole program with the given settings,
// in a child started in directory, its standard output (flushed when main
// returns) going to stdoutPath; the child's exit status.
inline int RunMainInChild(void (*settings)(ProgramSettings&), void (*main)(), const std::string& directory,
                          const std::string& stdoutPath, int timeoutMs = 30000) {
    gChildMain = main;
    ProgramDefinition definition;
    definition.applySettings = settings;
    definition.mainProgram = [] {
        gChildMain();
        std::fflush(stdout);
    };
    return WaitChild(StartProgramChild(definition, directory, stdoutPath), timeoutMs);
}
