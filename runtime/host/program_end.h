// The orderly end of the program. Every run-time error that a program cannot
// survive sets the last error and calls EndProgram.
#pragma once

#include "runtime/values/string_value.h"

// Ends the process with exit code 0 after the quit callback and the release of
// every subsystem. Returns only when the end has already begun (an error raised
// during the clean-up falls through to its caller).
void EndProgram();
// The quit callback and the release of every subsystem that exists, in order.
void ShutdownRuntime();

// Calls the program's parameterless function of that name; 1 when one was called.
int CallByName(TextView name);
