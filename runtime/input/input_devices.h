// The input object: keyboard, mouse, joysticks and the typed characters, made
// at program start for the main window and polled once per frame. Key state
// comes from the window system's events; a key press or mouse click shorter
// than a frame is still seen by the next poll.
#pragma once

#include <cstdint>

#include "runtime/input/key_numbers.h"
#include "runtime/platform/input_system.h"
#include "runtime/platform/window_system.h"

inline constexpr int32_t kMaxJoysticks = 10;
inline constexpr int32_t kJoystickNameBytes = 522;
inline constexpr int32_t kTypedQueueLength = 16;
// Cooperation levels of the mouse: exclusive (cursor hidden, relative motion)
// and shared (the system cursor's position).
inline constexpr int32_t kMouseExclusive = 5;
inline constexpr int32_t kMouseShared = 6;

struct MouseRecord {
    int32_t x = 0, y = 0;
    int32_t previousX = 0, previousY = 0;
    int32_t wheelSum = 0;
};

struct JoystickSlot {
    PlatformJoystick* device = nullptr;
    char name[kJoystickNameBytes] = {};
    PlatformJoystickState state;  // as last read
};

struct InputDevices {
    // The keyboard as last polled, by key number: bit 7 set while down.
    uint8_t keyState[kKeyNumberCount] = {};
    // By window-system key position, from events: held now; pressed since the
    // last frame's poll; pressed before it and shown by it. A press counts as
    // down until a key test has seen it or a whole frame has passed, so that
    // a press shorter than a frame is not lost.
    bool held[kKeyPositionCount] = {};
    bool pressedSincePoll[kKeyPositionCount] = {};
    bool pressedShown[kKeyPositionCount] = {};
    uint32_t keyPollCounter = 0;  // KeyDown calls since the last frame
    bool focused = true;

    MouseRecord mouse;
    // Buttons pressed since the last frame's poll, and those the poll saw:
    // a click shorter than a frame is still seen through the next frame.
    uint32_t buttonsPressedSincePoll = 0;
    uint32_t buttonsAtPoll = 0;
    int32_t wheelSinceRead = 0;  // wheel turns since the last mouse read
    bool cursorVisible = false;
    int32_t mouseLevel = kMouseShared;

    JoystickSlot joysticks[kMaxJoysticks];
    int32_t joystickCount = 0;

    uint8_t typed[kTypedQueueLength] = {};  // oldest first
    int32_t typedCount = 0;
};

// Makes the input object (program start) and fills its end step.
InputDevices& StartInput();
// The input object, or null before the program start made it.
InputDevices* Input();
// Opens the devices for the main window: the mouse exclusive (cursor hidden,
// relative motion) or shared, and up to ten joysticks.
void CreateInputDevices(InputDevices& input, bool exclusiveMouse);

// What the message pump hands the input object: keys, typed text, mouse
// buttons and wheel, and the focus.
void InputHandleEvent(const PlatformEvent& event);
// Once per frame: the keyboard, the mouse (without consuming its movement)
// and every joystick.
void PollInput();
