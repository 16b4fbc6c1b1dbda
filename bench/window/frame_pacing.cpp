// Frame pacing and pausing, measured against references in the same run:
//  - the median interval of PresentFrame at 60 frames per second against a
//    clock_nanosleep loop with the same period (target: within 2 per cent);
//  - the CPU time used per second while the program is paused (its window has
//    lost the focus) against the same program running an empty 60 fps loop
//    (target: at most 5 per cent of it).
// Needs an X display (scripts/bench runs it under its own Xvfb).
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/window/window_bench.h"
#include "runtime/host/frame_loop.h"
#include "runtime/host/program_start.h"
#include "runtime/host/program_timer.h"

namespace {

constexpr int kFrames = 600;  // ten seconds at 60 fps

void Settings(ProgramSettings& settings) {
    settings.windowWidth = 640;
    settings.windowHeight = 120;
    settings.framesPerSecond = 60;
    settings.programName = "Pacing";
}

// Both loops, in the program: the reference first, then PresentFrame.
void MeasureIntervals() {
    const double period = FrameTimeForRate(60);
    std::vector<double> reference, present;
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    double last = NowMs();
    for (int i = 0; i < kFrames; ++i) {
        const long long ns = next.tv_nsec + static_cast<long long>(period * 1e6);
        next.tv_sec += static_cast<time_t>(ns / 1000000000);
        next.tv_nsec = static_cast<long>(ns % 1000000000);
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        const double now = NowMs();
        reference.push_back(now - last);
        last = now;
    }
    for (int i = 0; i < 10; ++i) PresentFrame();  // settle the schedule
    last = ProgramTime();
    for (int i = 0; i < kFrames; ++i) {
        PresentFrame();
        const double now = ProgramTime();
        present.push_back(now - last);
        last = now;
    }
    std::printf("%.4f %.4f\n", Median(reference), Median(present));
    std::fflush(stdout);
}

void EmptyLoop() {
    for (int i = 0; i < 60 * 30; ++i) PresentFrame();
}

pid_t StartProgram(void (*mainProgram)(), const char* output) {
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        if (std::freopen(output, "w", stdout) == nullptr) _exit(98);
        ProgramDefinition program;
        program.applySettings = Settings;
        program.mainProgram = mainProgram;
        static char name[] = "frame_pacing";
        char* argv[] = {name, nullptr};
        RunProgram(1, argv, program);
    }
    return pid;
}

// The process's CPU time (user + system) in seconds.
double CpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double user = 0, system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) user = std::stod(field);
        if (i == 15) system = std::stod(field);
    }
    return (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double CpuPerSecond(pid_t pid, double seconds) {
    const double start = CpuSeconds(pid);
    const double wallStart = NowMs();
    usleep(static_cast<useconds_t>(seconds * 1e6));
    return (CpuSeconds(pid) - start) / ((NowMs() - wallStart) / 1000.0);
}

void Stop(pid_t pid) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

std::string ReadAll(const char* path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

int main() {
    char directory[] = "/tmp/frame-pacing-XXXXXX";
    if (mkdtemp(directory) == nullptr) return 2;
    setenv("TMPDIR", directory, 1);
    const std::string out = std::string(directory) + "/out.txt";
    bool met = true;

    const pid_t measuring = StartProgram(MeasureIntervals, out.c_str());
    waitpid(measuring, nullptr, 0);
    double reference = 0, present = 0;
    if (std::sscanf(ReadAll(out.c_str()).c_str(), "%lf %lf", &reference, &present) != 2) return 2;
    const double drift = (present - reference) / reference * 100;
    std::printf("frame interval median at 60 fps: PresentFrame %.3f ms, clock_nanosleep loop %.3f ms: %+.2f %% "
                "(target within 2 %%)\n",
                present, reference, drift);
    met = met && drift <= 2 && drift >= -2;

    const pid_t running = StartProgram(EmptyLoop, out.c_str());
    sleep(2);
    const double runningCpu = CpuPerSecond(running, 4);
    Stop(running);

    const pid_t paused = StartProgram(EmptyLoop, out.c_str());
    sleep(2);
    std::system("xdotool search --name '^Pacing$' windowfocus >/dev/null 2>&1; xlogo & sleep 1; "
                "xdotool search --name '^xlogo$' windowfocus");
    sleep(1);
    const bool inPause = ReadAll(out.c_str()).find("pause loop in showscreen/hibernate") != std::string::npos;
    const double pausedCpu = CpuPerSecond(paused, 4);
    Stop(paused);
    std::system("pkill -x xlogo");
    const double share = pausedCpu / runningCpu * 100;
    std::printf("CPU per second: paused %.4f s, running an empty 60 fps loop %.4f s: %.2f %% (target at most 5 %%)%s\n",
                pausedCpu, runningCpu, share, inPause ? "" : " -- the program did not pause");
    met = met && inPause && share <= 5;

    std::printf("%s\n", met ? "targets met" : "TARGETS MISSED");
    return met ? 0 : 1;
}
