// Plays a music file (WAV, OGG, FLAC, MP3, MOD and the like) through the
// run-time, looping when asked, and shows what it does: the window is green
// with "playing", amber with "paused", grey with "stopped"; each change is
// also printed on its own line.
//
//   musicplayer FILE [--loop] [--frames N [--shot FILE.png]]
//     Space pauses and resumes, R plays from the start again, S stops,
//     Up and Down change the volume by a tenth; Escape ends.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "examples/example_options.h"
#include "runtime/gfx2d/backgrounds.h"
#include "runtime/gfx2d/bitmap_fonts.h"
#include "runtime/host/main_window.h"
#include "runtime/host/program_start.h"
#include "runtime/host/runtime_host.h"
#include "runtime/input/keyboard.h"
#include "runtime/sound/music.h"

namespace {

// Key numbers.
constexpr int32_t kKeySpace = 57, kKeyR = 19, kKeyS = 31, kKeyUp = 200, kKeyDown = 208;

constexpr int32_t kGreen = 0x208020, kAmber = 0x0090E0, kGrey = 0x606060;

ExampleOptions gOptions;
std::string gFile;
bool gLoop = false;

void ApplySettings(ProgramSettings& settings) {
    settings.windowWidth = 320;
    settings.windowHeight = 80;
    settings.framesPerSecond = 60;
    settings.programName = "musicplayer";
}

bool ReadArgument(int, char** argv, int& i) {
    const char* argument = argv[i];
    if (std::strcmp(argument, "--loop") == 0) return gLoop = true;
    if (argument[0] == '-' || !gFile.empty()) return false;
    gFile = std::filesystem::absolute(argument).string();
    return true;
}

// A key counts once per press.
bool Pressed(int32_t key, bool held[256]) {
    const bool down = KeyDown(key) != 0;
    const bool pressed = down && !held[key];
    held[key] = down;
    return pressed;
}

void MainProgram() {
    MusicPlay(gFile.c_str(), gLoop ? 1 : 0);
    if (LastErrorCode() != 0) {
        std::fprintf(stderr, "musicplayer: %s cannot be played (see ErrorLog.txt in the temporary folder)\n",
                     gFile.c_str());
        Host().exitCode = 1;
        return;
    }
    bool paused = false, stopped = false;
    bool held[256] = {};
    double volume = 1;
    std::string shown;
    for (long frame = 0; MoreFrames(gOptions, frame); ++frame) {
        if (Pressed(kKeySpace, held) && !stopped) {
            paused = !paused;
            MusicPause(paused ? 1 : 0);
        }
        if (Pressed(kKeyR, held)) {
            if (stopped) {
                MusicPlay(gFile.c_str(), gLoop ? 1 : 0);  // from the start, at full volume
                MusicSetVolume(volume);
            } else {
                MusicRestart();
                MusicPause(0);
            }
            paused = stopped = false;
        }
        if (Pressed(kKeyS, held)) {
            MusicStop();
            stopped = true;
        }
        const bool up = Pressed(kKeyUp, held), down = Pressed(kKeyDown, held);
        if (up || down) {
            volume = std::clamp(volume + (up ? 0.1 : -0.1), 0.0, 1.0);
            MusicSetVolume(volume);
        }
        const char* state = paused ? "paused" : MusicIsPlaying() != 0 ? "playing" : "stopped";
        char text[64];
        std::snprintf(text, sizeof text, "%s  volume %d%%", state, static_cast<int>(volume * 100 + 0.5));
        if (shown != text) {
            shown = text;
            std::printf("%s\n", text);
            std::fflush(stdout);
            SetMainWindowCaption(("musicplayer: " + shown).c_str());
        }
        SetClearColour(paused ? kAmber : state[1] == 'l' ? kGreen : kGrey);
        PrintText(text, 12, 30, 1);
        EndExampleFrame(gOptions, frame);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (!ReadExampleOptions(argc, argv, gOptions, "FILE [--loop] ", ReadArgument) || gFile.empty()) {
        if (gFile.empty()) std::fprintf(stderr, "usage: %s FILE [--loop] [--frames N [--shot FILE.png]]\n", argv[0]);
        return 2;
    }
    RunExample(argc, argv, ApplySettings, MainProgram);
}
