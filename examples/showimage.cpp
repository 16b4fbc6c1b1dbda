// A small image viewer through the run-time: loads any BMP, PNG or JPEG file
// as a sprite and draws it at a position (by default the centre) over a clear
// colour. Escape or the close button ends it.
//
//   showimage FILE [--key 0xBBGGRR] [--clear 0xBBGGRR] [--at X,Y] [--frames N [--shot FILE.png]]
//     --key    the colour drawn transparent (default: the run-time's, 0x8000FF)
//     --clear  the colour behind the image (default: black)
//     --at     the image's top-left corner in the window (default: centred)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "examples/example_options.h"
#include "runtime/gfx2d/backgrounds.h"
#include "runtime/gfx2d/sprite_draw.h"
#include "runtime/gfx2d/sprite_files.h"
#include "runtime/gfx2d/texture_store.h"
#include "runtime/host/program_start.h"

namespace {

constexpr int32_t kWidth = 800, kHeight = 600;
constexpr int32_t kImage = 1;

ExampleOptions gOptions;
std::string gFile;
long gKey = kStartSpriteKey;
long gClear = 0;
bool gPlaced = false;
int gX = 0, gY = 0;

void ApplySettings(ProgramSettings& settings) {
    settings.windowWidth = kWidth;
    settings.windowHeight = kHeight;
    settings.framesPerSecond = 60;
    settings.programName = "showimage";
}

bool ReadColour(const char* text, long& colour) {
    char* end = nullptr;
    colour = std::strtol(text, &end, 0);
    return *end == 0 && colour >= 0 && colour <= 0xFFFFFF;
}

bool ReadArgument(int argc, char** argv, int& i) {
    const char* argument = argv[i];
    if (std::strcmp(argument, "--key") == 0 && i + 1 < argc) return ReadColour(argv[++i], gKey);
    if (std::strcmp(argument, "--clear") == 0 && i + 1 < argc) return ReadColour(argv[++i], gClear);
    if (std::strcmp(argument, "--at") == 0 && i + 1 < argc) {
        gPlaced = true;
        return std::sscanf(argv[++i], "%d,%d", &gX, &gY) == 2;
    }
    if (argument[0] == '-' || !gFile.empty()) return false;
    // The run-time works in its own folder: the name is made whole first.
    gFile = std::filesystem::absolute(argument).string();
    return true;
}

void MainProgram() {
    SetColourKey(static_cast<int32_t>(gKey));
    SpriteLoad(gFile.c_str(), kImage);
    if (LastErrorCode() != 0) {
        std::fprintf(stderr, "showimage: %s is not an image it can read\n", gFile.c_str());
        Host().exitCode = 1;
        return;
    }
    int32_t width = 0, height = 0;
    SpriteSize(kImage, width, height);
    if (!gPlaced) {
        gX = (kWidth - width) / 2;
        gY = (kHeight - height) / 2;
    }
    SetClearColour(static_cast<int32_t>(gClear));
    for (long frame = 0; MoreFrames(gOptions, frame); ++frame) {
        SpriteDraw(kImage, gX, gY);
        EndExampleFrame(gOptions, frame);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (!ReadExampleOptions(argc, argv, gOptions, "FILE [--key 0xBBGGRR] [--clear 0xBBGGRR] [--at X,Y] ",
                            ReadArgument) ||
        gFile.empty()) {
        if (gFile.empty()) std::fprintf(stderr, "usage: %s FILE [--key 0xBBGGRR] [--clear 0xBBGGRR] [--at X,Y] [--frames N [--shot FILE.png]]\n", argv[0]);
        return 2;
    }
    RunExample(argc, argv, ApplySettings, MainProgram);
}
