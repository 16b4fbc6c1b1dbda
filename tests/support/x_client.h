// The tests' own X client: finds the program's windows and acts on them as a
// user and a window manager would (focus, close, keys through XTest).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using XWindowId = unsigned long;

struct XWindowInfo {
    int x = 0, y = 0;  // the client area's top-left corner on the screen
    int width = 0, height = 0;
    bool viewable = false;
};

// A top-level window whose name (UTF-8) is exactly name, or only starts with
// it when prefix is set; 0 when none.
XWindowId FindXWindow(const std::string& name, bool prefix = false);
// Waits up to timeoutMs for such a window; 0 when none appeared.
XWindowId WaitForXWindow(const std::string& name, int timeoutMs, bool prefix = false);
// The names of all top-level windows (and of their direct children, where
// toolkits put the named window).
std::vector<std::string> XWindowNames();
std::string XWindowName(XWindowId window);
XWindowInfo QueryXWindow(XWindowId window);
// The colour 0xRRGGBB at (x, y) of the window's client area, as the X server shows it.
uint32_t XWindowPixel(XWindowId window, int x, int y);
// The whole client area as the X server shows it: 0xRRGGBB per pixel, rows top first.
std::vector<uint32_t> XWindowImage(XWindowId window, int& width, int& height);
// Writes such pixels as a PNG file (through ImageMagick), for looking at a failure.
void SaveXImage(const std::vector<uint32_t>& pixels, int width, int height, const std::string& path);
// The screen's size.
void XScreenSize(int& width, int& height);
// Gives the window the keyboard focus and raises it.
void FocusXWindow(XWindowId window);
// Sends the close request a window manager sends for the close button.
void CloseXWindow(XWindowId window);
// Presses and releases the key with this X key code through XTest, holding it
// for holdMs (SDL reads the key state when it pumps).
void PressXKey(unsigned keycode, int holdMs = 80);
void XKeyDown(unsigned keycode);
void XKeyUp(unsigned keycode);
// Polls condition every 20 ms for up to timeoutMs.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs);
