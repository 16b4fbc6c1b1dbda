// The converter's command line for scripts:
//   mzaexport --batch SOURCE TARGET [--shrink shrink|shrinkv|shrinkn] [--scale FACTOR] [--frames N]
#pragma once

#include <string>

#include "app/export_pipeline.h"

// Exit statuses of the command line.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

struct BatchOptions {
    std::string source;  // with ".mzw" appended when it does not end in it
    std::string target;  // with ".mza" appended likewise
    std::string shrink;
    double scale = 0;
    double frames = 0;
};

// Reads the arguments after "--batch"; false with a message for the user when
// they are not a valid command.
bool ParseBatchOptions(int count, const char* const* args, BatchOptions& options, std::string& error);
// Converts SOURCE into TARGET and returns the exit status. The target is
// written under a temporary name beside it and moved into place at the end,
// never over a file that exists.
int RunBatchExport(const BatchOptions& options);
