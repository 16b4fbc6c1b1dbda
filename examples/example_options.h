// The options every example takes, so that tests and users can run it
// unattended, and the end of an example's frame.
#pragma once

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "examples/argument_numbers.h"
#include "runtime/gfx2d/sprite_files.h"
#include "runtime/host/frame_loop.h"
#include "runtime/host/program_start.h"
#include "runtime/values/last_error.h"

struct ExampleOptions {
    long frames = -1;  // end by itself after this many presented frames; -1: run until ended
    std::string shot;  // save the last of those frames as this image file
};

// Reads "--frames N" and "--shot FILE" (which needs --frames), and hands any
// other argument to extra (which returns false when it does not know it,
// having consumed what it took through i). False, with the usage printed,
// when the arguments are not right.
template <typename Extra>
bool ReadExampleOptions(int argc, char** argv, ExampleOptions& options, const char* usage, Extra extra) {
    bool right = true;
    for (int i = 1; i < argc && right; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            right = ReadWholeNumber(argv[++i], 0, LONG_MAX, options.frames);
        } else if (std::strcmp(argv[i], "--shot") == 0 && i + 1 < argc) {
            // The run-time works in its own folder: the name is made whole first.
            options.shot = std::filesystem::absolute(argv[++i]).string();
        } else {
            right = extra(argc, argv, i);
        }
    }
    if (right && !options.shot.empty() && options.frames < 1) right = false;
    if (!right) std::fprintf(stderr, "usage: %s %s[--frames N [--shot FILE.png]]\n", argv[0], usage);
    return right;
}

inline bool ReadExampleOptions(int argc, char** argv, ExampleOptions& options) {
    return ReadExampleOptions(argc, argv, options, "", [](int, char**, int&) { return false; });
}

// True while the example should go on drawing frames.
inline bool MoreFrames(const ExampleOptions& options, long frame) { return options.frames < 0 || frame < options.frames; }

// Presents the frame; the last one of a --frames run is saved first when a
// shot was asked for.
inline void EndExampleFrame(const ExampleOptions& options, long frame) {
    if (!options.shot.empty() && frame == options.frames - 1) {
        SaveScreen(options.shot.c_str());
        if (LastErrorCode() != 0) std::fprintf(stderr, "the shot %s could not be saved\n", options.shot.c_str());
    }
    PresentFrame();
}

// Runs an example's program: its settings, then its main program; never returns.
[[noreturn]] inline void RunExample(int argc, char** argv, void (*applySettings)(ProgramSettings&),
                                    void (*mainProgram)()) {
    ProgramDefinition program;
    program.applySettings = applySettings;
    program.mainProgram = mainProgram;
    RunProgram(argc, argv, program);
}
