// The options every example takes, so that tests and users can run it
// unattended.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

struct ExampleOptions {
    long frames = -1;  // end by itself after this many presented frames; -1: run until ended
};

// Reads "--frames N"; prints the usage and gives false for anything else.
inline bool ReadExampleOptions(int argc, char** argv, ExampleOptions& options) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            char* end = nullptr;
            options.frames = std::strtol(argv[++i], &end, 10);
            if (*end == 0 && options.frames >= 0) continue;
        }
        std::fprintf(stderr, "usage: %s [--frames N]\n", argv[0]);
        return false;
    }
    return true;
}
