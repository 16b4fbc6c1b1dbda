/*
 * Answers the joystick commands from the state last read into each opened slot. ReadJoystick
 * refreshes one slot from its device. Every query goes through Slot, so an index outside the
 * opened joysticks, or a call before the input object exists, gives a neutral answer (0, an empty
 * name, no hat direction) without touching a slot.
 */
#include "runtime/input/joysticks.h"

#include <algorithm>
#include <cmath>

#include "runtime/input/input_devices.h"

namespace {

// Raw axis values are divided by this, then clamped: -32768 gives about -1.00003 before the clamp
// makes it -1.
constexpr double kAxisScale = 32767.0;
constexpr int32_t kAxisX = 0, kAxisY = 1, kAxisZ = 2, kAxisRX = 3, kAxisRY = 4, kAxisRZ = 5;

// The slot of a joystick that exists, else null.
JoystickSlot* Slot(int32_t index) {
    InputDevices* input = Input();
    if (input == nullptr || index < 0 || index >= input->joystickCount) return nullptr;
    return &input->joysticks[index];
}

double Axis(int32_t index, int32_t axis) {
    const JoystickSlot* slot = Slot(index);
    if (slot == nullptr) return 0;
    return std::clamp(slot->state.axes[axis] / kAxisScale, -1.0, 1.0);
}

int32_t FirstHat(int32_t index) {
    const JoystickSlot* slot = Slot(index);
    // A missing joystick gives -1, which matches no direction in the hat functions below, so both
    // answer 0.
    return slot != nullptr ? slot->state.hats[0] : -1;
}

}  // namespace

void ReadJoystick(int32_t index) {
    JoystickSlot* slot = Slot(index);
    if (slot != nullptr) PlatformReadJoystick(slot->device, slot->state);  // a failed read leaves it centred
}

int32_t JoystickCount() {
    const InputDevices* input = Input();
    return input != nullptr ? input->joystickCount : 0;
}

BasicString JoystickName(int32_t index) {
    const JoystickSlot* slot = Slot(index);
    return BasicString(slot != nullptr ? slot->name : "");
}

int32_t JoystickButton(int32_t index, int32_t button) {
    const JoystickSlot* slot = Slot(index);
    if (slot == nullptr || button < 0 || button >= kPlatformJoystickButtons) return 0;
    // A held button reads 128, the same bit 7 that the keyboard's key state uses.
    return slot->state.buttons[button] != 0 ? 128 : 0;
}

double JoystickX(int32_t index) { return Axis(index, kAxisX); }
double JoystickY(int32_t index) { return Axis(index, kAxisY); }
double JoystickZ(int32_t index) { return Axis(index, kAxisZ); }
double JoystickRX(int32_t index) { return Axis(index, kAxisRX); }
double JoystickRY(int32_t index) { return Axis(index, kAxisRY); }
double JoystickRZ(int32_t index) { return Axis(index, kAxisRZ); }

int32_t JoystickHatX(int32_t index) {
    // Diagonals count on both axes: 4500 (up and right) gives X 1 here and Y -1 below.
    switch (FirstHat(index)) {
        case 4500: case 9000: case 13500: return 1;
        case 22500: case 27000: case 31500: return -1;
        default: return 0;
    }
}

int32_t JoystickHatY(int32_t index) {
    switch (FirstHat(index)) {
        case 31500: case 0: case 4500: return -1;
        case 13500: case 18000: case 22500: return 1;
        default: return 0;
    }
}

void JoystickSimpleState(int32_t& x, int32_t& y, int32_t& button1, int32_t& button2) {
    const JoystickSlot* slot = Slot(0);
    // Integer division truncates toward zero: an axis of 32767 gives 1, 29999 gives 0 and -30000
    // gives -1.
    x = slot != nullptr ? slot->state.axes[kAxisX] / 30000 : 0;
    y = slot != nullptr ? slot->state.axes[kAxisY] / 30000 : 0;
    button1 = JoystickButton(0, 0) != 0 ? 1 : 0;
    button2 = JoystickButton(0, 1) != 0 ? 1 : 0;
}

void JoystickRumble(int32_t index, int32_t iterations, double durationMs, double x, double y) {
    JoystickSlot* slot = Slot(index);
    // A zero, negative or NaN duration does nothing; the negated comparison is what also catches
    // NaN.
    if (slot == nullptr || !(durationMs > 0)) return;
    // The window system's rumble has a strength but no direction: the vector's
    // length is kept, where it points is lost.
    const double cx = std::clamp(std::isnan(x) ? 0.0 : x, -1.0, 1.0);
    const double cy = std::clamp(std::isnan(y) ? 0.0 : y, -1.0, 1.0);
    // Half the squared length, in ten-thousandths: (1, 1) gives 2 * 10000 * 0.5 = 10000, full
    // strength; (1, 0) gives 5000; (0.5, 0) gives 1250.
    const double magnitude = std::trunc((cx * cx + cy * cy) * 10000 * 0.5);  // 0 .. 10000
    // Scaled to the 16-bit range: 10000 gives 65535 and 5000 gives 32767 after truncation.
    const auto strength = static_cast<uint16_t>(magnitude * 65535.0 / 10000.0);
    // Iteration counts below 1 count as one, and the whole run is capped at one hour; 3 iterations
    // of 250 ms give 750 ms.
    const double total = std::min(durationMs * std::max(iterations, 1), 3600000.0);
    PlatformRumbleJoystick(slot->device, strength, static_cast<uint32_t>(total));
}
