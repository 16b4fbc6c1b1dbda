/*
 * Keeps the mouse position, movement, buttons and wheel for the commands. ReadMouse is the one
 * reader: it updates the position from the cursor when it is visible or from relative motion when
 * it is hidden, clamps it to the client area and combines buttons and wheel. The frame poll calls
 * it without consuming, the commands with. SetCursorVisible switches between the two modes, and
 * SetMousePosition moves both the record and, when visible, the system cursor.
 */
#include "runtime/input/mouse.h"

#include <algorithm>

#include "runtime/host/renderer.h"
#include "runtime/input/input_devices.h"

namespace {

// The client area's size; the mouse is held within it.
void WindowSize(int32_t& width, int32_t& height) {
    const OpenGLVirazuze* renderer = Renderer();
    // Before the renderer exists the size is 0 by 0, which clamps the mouse to (0, 0).
    width = renderer != nullptr ? renderer->window.width : 0;
    height = renderer != nullptr ? renderer->window.height : 0;
}

}  // namespace

MouseRead ReadMouse(bool consume) {
    MouseRead read;
    InputDevices* input = Input();
    if (input == nullptr) return read;
    MouseRecord& mouse = input->mouse;
    int32_t x = 0, y = 0;
    uint32_t held = 0;
    PlatformMouseState(x, y, held);
    // Visible: the system position is taken as it is; hidden: relative motion is added, since the
    // cursor itself does not move.
    if (input->cursorVisible) {
        mouse.x = x;
        mouse.y = y;
    } else {
        int32_t dx = 0, dy = 0;
        PlatformRelativeMouseMotion(dx, dy);
        mouse.x += dx;
        mouse.y += dy;
    }
    int32_t width = 0, height = 0;
    WindowSize(width, height);
    // A negative size counts as 0. In an 800 by 600 window a position of (-5, 700) becomes (0,
    // 600).
    mouse.x = std::clamp(mouse.x, 0, std::max(width, 0));
    mouse.y = std::clamp(mouse.y, 0, std::max(height, 0));

    // Many wheel notches between two reads are one step.
    read.buttons = held | input->buttonsAtPoll | input->buttonsPressedSincePoll;
    // Sign of the sum: +3 gives 1, -2 gives -1, 0 gives 0.
    const int32_t step = (input->wheelSinceRead > 0) - (input->wheelSinceRead < 0);
    input->wheelSinceRead = 0;

    read.x = mouse.x;
    read.y = mouse.y;
    // Movement is measured from the position at the last consuming read, not from the last call.
    read.moveX = mouse.x - mouse.previousX;
    read.moveY = mouse.y - mouse.previousY;
    read.wheel = mouse.wheelSum + step;
    // A consuming read resets the movement base and the wheel sum; a non-consuming read keeps the
    // step in wheelSum, so a later command still sees it.
    if (consume) {
        mouse.previousX = mouse.x;
        mouse.previousY = mouse.y;
        mouse.wheelSum = 0;
    } else {
        mouse.wheelSum += step;
    }
    return read;
}

void PollMouse() {
    InputDevices* input = Input();
    if (input == nullptr) return;
    int32_t x = 0, y = 0;
    uint32_t held = 0;
    PlatformMouseState(x, y, held);
    // The poll's button snapshot includes clicks already released, and then the pending bits start
    // over.
    input->buttonsAtPoll = held | input->buttonsPressedSincePoll;
    input->buttonsPressedSincePoll = 0;
    // Updates the position and banks the wheel step without consuming movement.
    ReadMouse(false);
}

void MouseState(int32_t& x, int32_t& y, int32_t& button1, int32_t& button2) {
    const MouseRead read = ReadMouse(true);
    x = read.x;
    y = read.y;
    button1 = (read.buttons & 1u) != 0 ? 1 : 0;
    button2 = (read.buttons & 2u) != 0 ? 1 : 0;
}

int32_t MouseWheel() { return ReadMouse(true).wheel; }

void MouseMove(int32_t& moveX, int32_t& moveY) {
    const MouseRead read = ReadMouse(true);
    moveX = read.moveX;
    moveY = read.moveY;
}

// One mouse once the input object exists; SelectMouse takes any index and changes nothing.
int32_t MouseCount() { return Input() != nullptr ? 1 : 0; }

void SelectMouse(int32_t index) { (void)index; }

void SetCursorVisible(int32_t flag) {
    InputDevices* input = Input();
    if (input == nullptr) return;
    const bool visible = flag != 0;
    // Hidden means the exclusive level and relative motion; shown means the shared level and the
    // system cursor.
    input->mouseLevel = visible ? kMouseShared : kMouseExclusive;
    PlatformSetRelativeMouse(!visible);
    if (visible) {
        // The cursor reappears where the hidden mouse was.
        if (!input->cursorVisible) {
            const OpenGLVirazuze* renderer = Renderer();
            PlatformWarpMouse(renderer != nullptr ? renderer->window.window : nullptr, input->mouse.x, input->mouse.y);
        }
        PlatformShowCursor(true);
    } else {
        int32_t dx = 0, dy = 0;
        // Reading the pending relative motion discards it, so movement before hiding is not added
        // later.
        PlatformRelativeMouseMotion(dx, dy);  // movement from now on
    }
    input->cursorVisible = visible;
}

void SetMousePosition(int32_t x, int32_t y) {
    InputDevices* input = Input();
    if (input == nullptr) return;
    // The previous position moves too, so the jump does not count as movement.
    input->mouse.x = input->mouse.previousX = x;
    input->mouse.y = input->mouse.previousY = y;
    if (input->cursorVisible) {
        const OpenGLVirazuze* renderer = Renderer();
        PlatformWarpMouse(renderer != nullptr ? renderer->window.window : nullptr, x, y);
    }
}
