// The diagnostics log: "ErrorLog.txt" in the temporary directory, lines ending in "\n".
#pragma once

#include "runtime/values/string_value.h"

// Appends text (null appends "NULL"); up to five attempts to open the file,
// then the text is dropped silently.
void DebugLog(const char* text);
// Deletes the log (a directory in its place is removed) and starts it anew
// with "Start new log...\n".
void ResetDebugLog();
// The log's full path.
BasicString DebugLogPath();

// Sends "TX" followed by the text to an attached debugger; nothing otherwise.
void DebugOutput(const char* text);
