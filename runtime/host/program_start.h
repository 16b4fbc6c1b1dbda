// Program start: the entry stores the command line, lets the program state its
// settings, starts the host in a fixed order, runs the main program and ends
// the program.
#pragma once

#include "runtime/files/external_functions.h"
#include "runtime/host/runtime_host.h"

struct ProgramDefinition {
    void (*applySettings)(ProgramSettings& settings) = nullptr;  // states the program's settings
    void (*mainProgram)() = nullptr;
    const FunctionTableEntry* functions = nullptr;  // the callbacks found by name
    const DeclaredFunction* declared = nullptr;     // functions bound from external libraries at start
    bool show = true;  // false: the program runs with its window hidden
    const char* windowlessNote = nullptr;  // added to the line saying that no window can be opened
};

// Runs the whole program and ends the process; never returns.
[[noreturn]] void RunProgram(int argc, char** argv, const ProgramDefinition& program);
// Command: the arguments the program was started with, as one text (the
// program's own name left out; an argument with a blank in double quotes).
BasicString CommandLine();
// The host's start steps, in order, with their log lines. When no window can
// be made the start stops after saying so; the main program still runs.
void InitialiseHost(bool show, TextView caption, const DeclaredFunction* declared = nullptr,
                    const char* windowlessNote = nullptr);
