// Keyboard, mouse and joysticks as the window system reports them. Mouse
// buttons are numbered 0 left, 1 right, 2 middle (the window system numbers
// them left, middle, right); positions are in the main window's client area.
#pragma once

#include <cstdint>

struct PlatformWindow;
struct PlatformJoystick;

// Starts the joystick part of the window system once per process; joysticks
// are read also while the window has no focus.
bool PlatformInputStart();

// The button number of the window system's button (1 left, 2 middle, 3 right, ...).
int32_t PlatformButtonNumber(int32_t systemButton);

// Position in the window and the buttons held (bit 0 left, 1 right, 2 middle).
void PlatformMouseState(int32_t& x, int32_t& y, uint32_t& buttons);
// Relative mode: the cursor is hidden and held in the window, and movement is
// reported without limit. The movement since the last call.
void PlatformSetRelativeMouse(bool relative);
void PlatformRelativeMouseMotion(int32_t& dx, int32_t& dy);
void PlatformWarpMouse(PlatformWindow* window, int32_t x, int32_t y);
void PlatformShowCursor(bool visible);

// Typed text arrives as text events while text input is on.
void PlatformStartTextInput();

inline constexpr int32_t kPlatformJoystickAxes = 6;  // X, Y, Z, RX, RY, RZ
inline constexpr int32_t kPlatformJoystickButtons = 32;
inline constexpr int32_t kPlatformJoystickHats = 4;

struct PlatformJoystickState {
    int32_t axes[kPlatformJoystickAxes] = {};      // -32768 .. 32767; 0 for axes the device lacks
    uint8_t buttons[kPlatformJoystickButtons] = {};  // 1 while held
    int32_t hats[kPlatformJoystickHats] = {};       // hundredths of a degree clockwise from up; -1 centred
    int32_t axisCount = 0, buttonCount = 0, hatCount = 0;
};

int32_t PlatformJoystickCount();
PlatformJoystick* PlatformOpenJoystick(int32_t index);
void PlatformCloseJoystick(PlatformJoystick* joystick);
// The device's name ("" when it has none).
const char* PlatformJoystickName(PlatformJoystick* joystick);
// False when the device cannot be read (unplugged); the state is then centred.
bool PlatformReadJoystick(PlatformJoystick* joystick, PlatformJoystickState& state);
// Vibrates with a strength of 0 to 65535 for that long; false when the device cannot.
bool PlatformRumbleJoystick(PlatformJoystick* joystick, uint16_t strength, uint32_t milliseconds);
