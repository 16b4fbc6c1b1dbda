// The mouse: position in the window, buttons (bit 0 left, 1 right, 2 middle)
// and wheel. Reads either consume the movement and wheel (the commands) or
// leave them for the next consuming read (the per-frame poll).
#pragma once

#include <cstdint>

struct MouseRead {
    int32_t x = 0, y = 0;
    uint32_t buttons = 0;
    int32_t moveX = 0, moveY = 0;  // since the last consuming read
    int32_t wheel = 0;             // turns since the last consuming read: the sum of one step per read
};

MouseRead ReadMouse(bool consume);
// The frame's poll: a read that consumes nothing and renews the buttons seen.
void PollMouse();
// Command: a consuming read; the position clamped to the screen, the first two buttons.
void MouseState(int32_t& x, int32_t& y, int32_t& button1, int32_t& button2);
// Command: the wheel's turns since the last consuming read (consuming).
int32_t MouseWheel();
// Commands: the movement since the last consuming read (consuming).
void MouseMove(int32_t& moveX, int32_t& moveY);
// The window system reports one mouse.
int32_t MouseCount();
void SelectMouse(int32_t index);
// Shown: the system cursor's position (absolute). Hidden: no cursor, the
// position follows relative motion, held to the window.
void SetCursorVisible(int32_t flag);
void SetMousePosition(int32_t x, int32_t y);
