// A window whose colour drifts slowly through the spectrum, with the time of
// the last frame in its caption. Escape or the close button ends it.
//
//   colour_window [--frames N [--shot FILE.png]]   end by itself after N frames, saving the last
#include <cmath>
#include <cstdio>

#include "examples/example_options.h"
#include "runtime/gfx2d/backgrounds.h"
#include "runtime/host/frame_loop.h"
#include "runtime/host/main_window.h"
#include "runtime/host/program_timer.h"
#include "runtime/host/renderer.h"

namespace {

ExampleOptions gOptions;

void ApplySettings(ProgramSettings& settings) {
    settings.windowWidth = 640;
    settings.windowHeight = 360;
    settings.framesPerSecond = 60;
    settings.programName = "Colour window";
}

// A colour 0x00BBGGRR on a slow walk around the colour wheel.
int32_t ColourAt(double seconds) {
    auto channel = [&](double phase) {
        const double level = 0.5 + 0.5 * std::sin(seconds * 0.8 + phase);
        return static_cast<int32_t>(40 + 180 * level);
    };
    return channel(0) | channel(2.1) << 8 | channel(4.2) << 16;
}

void MainProgram() {
    for (long frame = 0; MoreFrames(gOptions, frame); ++frame) {
        SetClearColour(ColourAt(TimerValue() / 1000.0));
        char caption[64];
        std::snprintf(caption, sizeof caption, "Colour window - %.1f ms", FrameDuration());
        SetMainWindowCaption(caption);
        EndExampleFrame(gOptions, frame);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (!ReadExampleOptions(argc, argv, gOptions)) return 2;
    RunExample(argc, argv, ApplySettings, MainProgram);
}
