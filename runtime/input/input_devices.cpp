/*
 * Makes the input object, opens its devices and turns window-system events into key, button,
 * wheel, focus and typed-character state. StartInput makes the object once and registers
 * ReleaseInput as its end step; CreateInputDevices then opens the mouse and the joysticks. The
 * message pump feeds InputHandleEvent, which sets the per-position held and pressed flags and
 * queues typed characters. PollInput, run once per frame, turns those flags into the keyboard,
 * mouse and joystick readings that the commands see.
 */
#include "runtime/input/input_devices.h"

#include <cstring>

#include "runtime/host/debug_log.h"
#include "runtime/host/program_end.h"
#include "runtime/host/runtime_host.h"
#include "runtime/input/joysticks.h"
#include "runtime/input/keyboard.h"
#include "runtime/input/mouse.h"
#include "runtime/values/text_encoding.h"

namespace {

// Key positions whose presses type a control character (repeats included).
constexpr int32_t kPositionBackspace = 42;
constexpr int32_t kPositionTab = 43;
constexpr int32_t kPositionReturn = 40;
constexpr int32_t kPositionKeypadEnter = 88;

// End step: closes the device of every joystick slot and forgets it, then turns relative mouse
// motion off; it does nothing if the input object was never made.
void ReleaseInput() {
    InputDevices* input = Input();
    if (input == nullptr) return;
    for (JoystickSlot& slot : input->joysticks) {
        PlatformCloseJoystick(slot.device);
        slot.device = nullptr;
    }
    input->joystickCount = 0;
    PlatformSetRelativeMouse(false);
}

// Clears every key flag and the polled key state, so no key counts as down until a new press
// arrives.
void ReleaseAllKeys(InputDevices& input) {
    std::memset(input.held, 0, sizeof input.held);
    std::memset(input.pressedSincePoll, 0, sizeof input.pressedSincePoll);
    std::memset(input.pressedShown, 0, sizeof input.pressedShown);
    std::memset(input.keyState, 0, sizeof input.keyState);
}

// Only these positions type a character here; printable text comes from the text event. Return and
// keypad Enter both push 13, which the queue stores as 10.
void TypeControlCharacter(int32_t position) {
    switch (position) {
        case kPositionBackspace: PushTypedCharacter(8); break;
        case kPositionTab: PushTypedCharacter(9); break;
        case kPositionReturn:
        case kPositionKeypadEnter: PushTypedCharacter(13); break;
        default: break;
    }
}

// Typed text arrives as UTF-8; the run-time's characters are Latin-1 bytes.
void TypeText(const char* utf8) {
    BasicString text(utf8);
    // The text is converted in place and each resulting byte is pushed, so a long text fills the
    // queue up to its 16 places and the rest is dropped.
    Utf8ToLatin1(text);
    for (int32_t i = 0; i < text.length; ++i) PushTypedCharacter(static_cast<uint8_t>(text.text[i]));
}

}  // namespace

InputDevices& StartInput() {
    RuntimeHost& host = Host();
    // Made only once: a second call returns the same object and does not register the end step
    // again.
    if (host.input == nullptr) {
        host.input = new InputDevices();
        SetEndStep(EndStep::Input, ReleaseInput);
    }
    return *host.input;
}

InputDevices* Input() { return Host().input; }

void CreateInputDevices(InputDevices& input, bool exclusiveMouse) {
    if (!PlatformInputStart()) DebugLog("No DX_Input\n");
    PlatformStartTextInput();
    int32_t x = 0, y = 0;
    uint32_t buttons = 0;
    // The mouse starts at the system cursor's position, with no movement and no wheel since it.
    PlatformMouseState(x, y, buttons);
    input.mouse = MouseRecord{x, y, x, y, 0};
    ReleaseAllKeys(input);
    // A hidden cursor switches the mouse to relative motion, as SetCursorVisible does.
    SetCursorVisible(exclusiveMouse ? 0 : 1);

    input.joystickCount = 0;
    const int32_t attached = PlatformJoystickCount();
    // A device that fails to open is skipped without taking a slot, so slot indices count only
    // opened joysticks; at most ten are kept.
    for (int32_t i = 0; i < attached && input.joystickCount < kMaxJoysticks; ++i) {
        PlatformJoystick* device = PlatformOpenJoystick(i);
        if (device == nullptr) continue;
        JoystickSlot& slot = input.joysticks[input.joystickCount++];
        slot.device = device;
        // strncpy leaves a name that fills the buffer unterminated, so the last byte is set to 0
        // by hand.
        std::strncpy(slot.name, PlatformJoystickName(device), kJoystickNameBytes - 1);
        slot.name[kJoystickNameBytes - 1] = 0;
    }
}

void InputHandleEvent(const PlatformEvent& event) {
    InputDevices* input = Input();
    if (input == nullptr) return;
    switch (event.kind) {
        case PlatformEventKind::KeyDown:
            // Position 0 and positions at or above the table size leave the key flags alone, but
            // the control-character check still runs.
            if (event.scancode > 0 && event.scancode < kKeyPositionCount) {
                input->held[event.scancode] = true;
                input->pressedSincePoll[event.scancode] = true;
            }
            TypeControlCharacter(event.scancode);
            break;
        case PlatformEventKind::KeyUp:
            if (event.scancode > 0 && event.scancode < kKeyPositionCount) input->held[event.scancode] = false;
            break;
        case PlatformEventKind::Text: TypeText(event.text); break;
        case PlatformEventKind::MouseButtonDown:
            // Button n sets bit n, for buttons 0 to 2 only; PollMouse moves these bits into
            // buttonsAtPoll.
            if (event.button >= 0 && event.button < 3) input->buttonsPressedSincePoll |= 1u << event.button;
            break;
        // Wheel turns add up here until ReadMouse turns them into one step.
        case PlatformEventKind::MouseWheel: input->wheelSinceRead += event.wheel; break;
        case PlatformEventKind::FocusLost:
            // Keys held as the focus goes would never see their release: a
            // program waiting for it would wait forever.
            input->focused = false;
            ReleaseAllKeys(*input);
            break;
        case PlatformEventKind::FocusGained: input->focused = true; break;
        default: break;
    }
}

void PollInput() {
    InputDevices* input = Input();
    if (input == nullptr) return;
    // Restarts the count that makes every 129th key test in a frame refresh the keyboard.
    input->keyPollCounter = 0;
    // endOfFrame moves this frame's presses into pressedShown, so they stay down through the next
    // frame.
    PollKeyboard(true);
    PollMouse();
    for (int32_t i = 0; i < input->joystickCount; ++i) ReadJoystick(i);
}
