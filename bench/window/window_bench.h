// What the window benchmarks share: a clock, the median, and a program with
// an unpaced window of their own in which the measurement runs.
#pragma once

#include <time.h>

#include <algorithm>
#include <vector>

#include "runtime/host/program_start.h"

inline double NowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs measure in a program whose window is width x height, presenting as
// fast as it can; the process ends with the status measure leaves in the host.
[[noreturn]] inline void RunWindowBenchmark(int argc, char** argv, int32_t width, int32_t height, void (*measure)()) {
    static int32_t windowWidth, windowHeight;
    windowWidth = width;
    windowHeight = height;
    ProgramDefinition program;
    program.applySettings = [](ProgramSettings& settings) {
        settings.windowWidth = windowWidth;
        settings.windowHeight = windowHeight;
        settings.framesPerSecond = 0;  // no pacing
        settings.programName = "Benchmark";
    };
    program.mainProgram = measure;
    RunProgram(argc, argv, program);
}
