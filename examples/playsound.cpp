// Plays a WAV file through the run-time's sound effects: K plays of the same
// sound, one per frame, so that each starts while the others still sound.
// Prints each play's voice handle (slot x 256 + voice, or -1 when no voice
// was free) on its own line and ends when nothing plays any more.
//
//   playsound FILE [--volume V] [--pan P] [--voices N] [--plays K] [--frames N]
//     --volume  0 to 1 (default 1)
//     --pan     -1 left to 1 right (default 0)
//     --voices  1 to 4 voices for the sound (default 4)
//     --plays   how many plays (default 1)
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "examples/argument_numbers.h"
#include "examples/example_options.h"
#include "runtime/host/program_start.h"
#include "runtime/host/runtime_host.h"
#include "runtime/sound/sound_effects.h"

namespace {

constexpr int32_t kSlot = 1;
constexpr const char* kUsage = "FILE [--volume V] [--pan P] [--voices N] [--plays K] ";

ExampleOptions gOptions;
std::string gFile;
double gVolume = 1, gPan = 0;
long gVoices = 4, gPlays = 1;

void ApplySettings(ProgramSettings& settings) {
    settings.windowWidth = 320;
    settings.windowHeight = 80;
    settings.framesPerSecond = 60;
    settings.programName = "playsound";
}

bool ReadArgument(int argc, char** argv, int& i) {
    const char* argument = argv[i];
    const bool more = i + 1 < argc;
    if (std::strcmp(argument, "--volume") == 0 && more) return ReadNumber(argv[++i], gVolume);
    if (std::strcmp(argument, "--pan") == 0 && more) return ReadNumber(argv[++i], gPan);
    if (std::strcmp(argument, "--voices") == 0 && more) return ReadWholeNumber(argv[++i], 1, 4, gVoices);
    if (std::strcmp(argument, "--plays") == 0 && more) return ReadWholeNumber(argv[++i], 0, LONG_MAX, gPlays);
    if (argument[0] == '-' || !gFile.empty()) return false;
    // The run-time works in its own folder: the name is made whole first.
    gFile = std::filesystem::absolute(argument).string();
    return true;
}

bool AnyPlaying(const std::vector<int32_t>& handles) {
    for (const int32_t handle : handles) {
        if (handle >= 0 && SoundIsPlaying(handle) != 0) return true;
    }
    return false;
}

void MainProgram() {
    SoundLoad(gFile.c_str(), kSlot, static_cast<double>(gVoices));
    if (LastErrorCode() != 0) {
        std::fprintf(stderr, "playsound: %s cannot be played (%s)\n", gFile.c_str(), LastErrorText().text);
        Host().exitCode = 1;
        return;
    }
    std::vector<int32_t> handles;
    long frame = 0;
    for (; MoreFrames(gOptions, frame) && (static_cast<long>(handles.size()) < gPlays || AnyPlaying(handles)); ++frame) {
        if (static_cast<long>(handles.size()) < gPlays) {
            handles.push_back(SoundPlay(kSlot, gPan, gVolume));
            std::printf("%d\n", handles.back());
            std::fflush(stdout);
        }
        EndExampleFrame(gOptions, frame);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (!ReadExampleOptions(argc, argv, gOptions, kUsage, ReadArgument) || gFile.empty()) {
        if (gFile.empty()) std::fprintf(stderr, "usage: %s %s[--frames N]\n", argv[0], kUsage);
        return 2;
    }
    RunExample(argc, argv, ApplySettings, MainProgram);
}
