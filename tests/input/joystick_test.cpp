// Joysticks: SDL's virtual joysticks, attached inside a whole program run in
// a forked child, read through the run-time's joystick commands.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdio>
#include <string>

#include "runtime/host/frame_loop.h"
#include "runtime/input/joysticks.h"
#include "support/program_child.h"
#include "support/temp_dir.h"

namespace {

// Rumble callback: userdata is the pad's name, so each line says which pad was asked to rumble,
// and it is flushed at once so it lands in the output in order.
int SDLCALL RecordRumble(void* userdata, Uint16 low, Uint16 high) {
    std::printf("rumble %s %u %u\n", static_cast<const char*>(userdata), low, high);
    std::fflush(stdout);
    return 0;
}

// The name doubles as the rumble callback's data; SDL's result is returned, and AttachPads ignores
// it.
int AttachPad(const char* name, Uint16 axes, Uint16 buttons, Uint16 hats) {
    SDL_VirtualJoystickDesc pad{};
    pad.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    pad.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    pad.naxes = axes;
    pad.nbuttons = buttons;
    pad.nhats = hats;
    pad.name = name;
    pad.userdata = const_cast<char*>(name);
    pad.Rumble = RecordRumble;
    return SDL_JoystickAttachVirtualEx(&pad);
}

// Read by AttachPads inside the forked child, so each test sets it before Run.
int gPadCount = 2;

// A full pad, a plain stick without hats, then more full pads as asked.
void AttachPads() {
    SDL_InitSubSystem(SDL_INIT_JOYSTICK);
    AttachPad("Test Pad", 6, 32, 1);
    AttachPad("Plain Stick", 2, 4, 0);
    for (int i = 2; i < gPadCount; ++i) AttachPad("Extra Pad", 2, 2, 0);
}

void JoystickSettings(ProgramSettings& settings) {
    settings.windowWidth = 200;
    settings.windowHeight = 100;
    settings.framesPerSecond = 60;
    settings.programName = "Pads";
}

void ReportCount() {
    std::printf("count %d\n", JoystickCount());
}

void ReportPads() {
    // The pad is opened through SDL itself to set its virtual state; PresentFrame follows each
    // change so the run-time's commands see it.
    SDL_Joystick* pad = SDL_JoystickOpen(0);
    // Axes read as value / 32767: 16384 gives 0.50002 and 300 gives 0.00916, while -32768 is held
    // to -1.
    const Sint16 axes[6] = {32767, -32768, 16384, -16384, 0, 300};
    for (int axis = 0; axis < 6; ++axis) SDL_JoystickSetVirtualAxis(pad, axis, axes[axis]);
    SDL_JoystickSetVirtualButton(pad, 3, SDL_PRESSED);
    SDL_JoystickSetVirtualButton(pad, 31, SDL_PRESSED);
    // Right-up reads as hat x 1, y -1 and left-down as -1, 1; the plain stick has no hat and reads
    // 0 0.
    SDL_JoystickSetVirtualHat(pad, 0, SDL_HAT_RIGHTUP);
    PresentFrame();

    // Index 5 names no pad and gives an empty name; held buttons read 128, and button 32, button
    // -1 or a missing pad read 0.
    std::printf("count %d names [%s] [%s] [%s]\n", JoystickCount(), JoystickName(0).text, JoystickName(1).text,
                JoystickName(5).text);
    std::printf("axes %.5f %.5f %.5f %.5f %.5f %.5f\n", JoystickX(0), JoystickY(0), JoystickZ(0), JoystickRX(0),
                JoystickRY(0), JoystickRZ(0));
    std::printf("buttons %d %d %d %d %d %d\n", JoystickButton(0, 3), JoystickButton(0, 31), JoystickButton(0, 0),
                JoystickButton(0, 32), JoystickButton(0, -1), JoystickButton(5, 3));
    std::printf("hats %d %d, plain %d %d, missing %d %d\n", JoystickHatX(0), JoystickHatY(0), JoystickHatX(1),
                JoystickHatY(1), JoystickHatX(5), JoystickHatY(5));
    int32_t x = 0, y = 0, b1 = 0, b2 = 0;
    // The simple state reports 1 and -1, as the first two axes do, and 0 for both buttons although
    // buttons 3 and 31 are held.
    JoystickSimpleState(x, y, b1, b2);
    std::printf("simple %d %d %d %d\n", x, y, b1, b2);
    std::printf("missing axes %.1f %.1f\n", JoystickX(5), JoystickRZ(-1));

    SDL_JoystickSetVirtualHat(pad, 0, SDL_HAT_LEFTDOWN);
    PresentFrame();
    std::printf("hats %d %d\n", JoystickHatX(0), JoystickHatY(0));

    // Strength from the vector's length: (x² + y²) × 5000 of 10000.
    JoystickRumble(0, 1, 50, 1, 0);
    // Worked: with 1 and 0 the strength is 5000 of 10000, half of 65535, so 32767; with 1 and -1
    // it is 10000, so 65535; 0.5 gives 0.25 × 5000 = 1250, so 8191.
    JoystickRumble(0, 2, 50, 1, -1);
    JoystickRumble(0, 1, 50, 0.5, 0);
    JoystickRumble(0, 1, 50, 3, 0);  // held to 1
    JoystickRumble(1, 1, 0, 1, 0);   // no duration: nothing
    JoystickRumble(7, 1, 50, 1, 0);  // no such joystick: nothing
    SDL_JoystickClose(pad);
}

class JoystickTest : public TempDirTest {
protected:
    std::string Run(void (*mainProgram)()) {
        ProgramDefinition program;
        program.applySettings = JoystickSettings;
        program.mainProgram = mainProgram;
        // AttachPads runs in the child, so the virtual pads exist only in the program's process;
        // the child must exit with 0 within the 20000 wait.
        const pid_t child = StartProgramChild(program, dir_.string(), Path("out.txt").string(), AttachPads);
        EXPECT_EQ(WaitChild(child, 20000), 0);
        return ReadFile(Path("out.txt"));
    }
};

TEST_F(JoystickTest, CommandsReadAxesButtonsAndHatsAndRumbleWithTheVectorsStrength) {
    gPadCount = 2;
    EXPECT_EQ(Run(ReportPads),
              "count 2 names [Test Pad] [Plain Stick] []\n"
              "axes 1.00000 -1.00000 0.50002 -0.50002 0.00000 0.00916\n"
              "buttons 128 128 0 0 0 0\n"
              "hats 1 -1, plain 0 0, missing 0 0\n"
              "simple 1 -1 0 0\n"
              "missing axes 0.0 0.0\n"
              "hats -1 1\n"
              "rumble Test Pad 32767 32767\n"
              "rumble Test Pad 65535 65535\n"
              "rumble Test Pad 8191 8191\n"
              "rumble Test Pad 32767 32767\n"
              "rumble Test Pad 0 0\n"  // closed at the program end, the device stops
              "exit\n");
}

TEST_F(JoystickTest, AtMostTenJoysticksAreOpened) {
    // Twelve pads are attached and the run-time reports ten.
    gPadCount = 12;
    EXPECT_EQ(Run(ReportCount), "count 10\nexit\n");
}

}  // namespace
