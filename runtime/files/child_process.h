// Other programs: started from a command line without a shell, and documents
// or addresses handed to the desktop's opener.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/values/string_value.h"

// The command line's words as the started program receives them. The first
// word, the program, ends at a blank or, when it starts with a double quote,
// at the next one. Then blanks (spaces, tabs) separate; double quotes group
// and are removed; 2n backslashes before a double quote give n backslashes
// (the quote groups), 2n + 1 give n and a literal quote; other backslashes
// stay as they are. A ';', '|' or '$' is a character like any other.
std::vector<std::string> SplitCommandLine(TextView commandLine);

// Starts the command line's program with its arguments. A program name with a
// '/' (or '\') is used as given; without one it is looked for in the
// executable's own folder, then in each absolute folder of PATH, never in the
// working directory. Standard input reads nothing. wait != 0: waits and puts
// the program's exit status (or 128 + the signal that ended it) in exitCode;
// wait = 0: returns at once with exitCode 0. 1 when the program started, else 0.
// The window leaves full screen before and is active again after.
int32_t RunProcess(TextView commandLine, int32_t wait, int32_t show, int32_t& exitCode);

// Hands a file or an address to the desktop's opener (xdg-open, found as
// RunProcess finds programs), as one argument. When nothing can open it (no
// opener, or the opener fails at once) a line goes to the log. When Escape
// ends the program, the run-time shuts down first and the program ends after.
void OpenDocument(TextView target);
