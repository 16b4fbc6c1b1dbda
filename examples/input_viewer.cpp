// Shows the keyboard, mouse and joystick state live: the caption lists the
// keys held (by key number), the mouse position, buttons and wheel, and the
// first joystick's axes, buttons and hat; the window's colour follows the
// mouse. Every change is also printed on standard output. Escape or the close
// button ends it.
//
//   input_viewer [--frames N [--shot FILE.png]]   end by itself after N frames, saving the last
#include <cstdio>
#include <string>

#include "examples/example_options.h"
#include "runtime/gfx2d/backgrounds.h"
#include "runtime/host/frame_loop.h"
#include "runtime/host/main_window.h"
#include "runtime/host/renderer.h"
#include "runtime/input/joysticks.h"
#include "runtime/input/keyboard.h"
#include "runtime/input/mouse.h"

namespace {

ExampleOptions gOptions;

void ApplySettings(ProgramSettings& settings) {
    settings.windowWidth = 512;
    settings.windowHeight = 256;
    settings.framesPerSecond = 60;
    settings.programName = "Input viewer";
}

std::string KeysHeld() {
    std::string keys;
    for (int32_t code = 0; code < 256; ++code) {
        if (KeyDown(code) != 0) keys += (keys.empty() ? "" : " ") + std::to_string(code);
    }
    return keys.empty() ? "-" : keys;
}

std::string JoystickState() {
    if (JoystickCount() == 0) return "no joystick";
    std::string buttons;
    for (int32_t b = 0; b < 32; ++b) {
        if (JoystickButton(0, b) != 0) buttons += (buttons.empty() ? "" : " ") + std::to_string(b);
    }
    char text[160];
    std::snprintf(text, sizeof text, "%s: x %.2f y %.2f buttons %s hat %d,%d", JoystickName(0).text, JoystickX(0),
                  JoystickY(0), buttons.empty() ? "-" : buttons.c_str(), JoystickHatX(0), JoystickHatY(0));
    return text;
}

void MainProgram() {
    std::string shown;
    int32_t wheelTotal = 0;
    for (long frame = 0; MoreFrames(gOptions, frame); ++frame) {
        const MouseRead mouse = ReadMouse(true);
        wheelTotal += mouse.wheel;
        char line[512];
        std::snprintf(line, sizeof line, "keys %s | mouse %d,%d buttons %u wheel %d | %s", KeysHeld().c_str(), mouse.x,
                      mouse.y, mouse.buttons, wheelTotal, JoystickState().c_str());
        if (line != shown) {
            std::printf("%s\n", line);
            std::fflush(stdout);
            SetMainWindowCaption(line);
            shown = line;
        }
        // Red across, green down, blue while a button is held.
        SetClearColour((mouse.x / 2 & 0xFF) | (mouse.y & 0xFF) << 8 | (mouse.buttons != 0 ? 0xC0 : 0x30) << 16);
        EndExampleFrame(gOptions, frame);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (!ReadExampleOptions(argc, argv, gOptions)) return 2;
    RunExample(argc, argv, ApplySettings, MainProgram);
}
