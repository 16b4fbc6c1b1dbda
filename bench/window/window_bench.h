// What the window benchmarks share: a clock, the median, timing one draw to
// the end of its rendering, the verdict, and a program with an unpaced window
// of their own in which the measurement runs.
#pragma once

#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench/bench_timing.h"
#include "runtime/host/frame_loop.h"
#include "runtime/host/program_start.h"
#include "runtime/host/runtime_host.h"
#include "runtime/platform/gl_render.h"

// Times draw until the GL has finished it, keeps the time when asked (the
// first frames warm up), and presents the frame.
template <typename Draw>
void TimeDraw(std::vector<double>& times, bool keep, Draw draw) {
    const double start = NowMs();
    draw();
    PlatformGLFinish();
    if (keep) times.push_back(NowMs() - start);
    PresentFrame();
}

// Says whether the targets were met; the benchmark's status says it too.
inline void ReportTarget(bool met) {
    std::printf("%s\n", met ? "target met" : "TARGET MISSED");
    std::fflush(stdout);
    Host().exitCode = met ? 0 : 1;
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
