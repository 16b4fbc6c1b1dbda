// The window system: the main window with its OpenGL context, the desktop,
// full-screen display modes, the event queue and message boxes. Texts given
// here are UTF-8.
#pragma once

#include <cstdint>

struct PlatformWindow;
struct PlatformContext;

// Starts the video part of the window system, once per process. False when
// there is no display; error then says why.
bool PlatformVideoStart(const char*& error);

struct DesktopInfo {
    int32_t width = 0, height = 0;
    int32_t bitsPerPixel = 0;
    // The part of the screen that windows may use (without panels and docks).
    int32_t usableX = 0, usableY = 0, usableWidth = 0, usableHeight = 0;
};
bool PlatformDesktop(DesktopInfo& desktop);

// A hidden window whose client area is width x height, with a double-buffered
// RGB 8/8/8 visual, a 24-bit depth and an 8-bit stencil buffer, multisampled
// with the given samples per pixel when samples > 0. Null when the window
// system has no such visual.
PlatformWindow* PlatformCreateWindow(const char* title, int32_t width, int32_t height, int32_t samples);
void PlatformDestroyWindow(PlatformWindow* window);
// An OpenGL context (compatibility profile) for the window, made current.
PlatformContext* PlatformCreateContext(PlatformWindow* window);
bool PlatformMakeCurrent(PlatformWindow* window, PlatformContext* context);
// Makes no context current, then deletes this one.
void PlatformDeleteContext(PlatformContext* context);
bool PlatformSwapWindow(PlatformWindow* window);

void PlatformSetWindowTitle(PlatformWindow* window, const char* title);
void PlatformWindowClientSize(PlatformWindow* window, int32_t& width, int32_t& height);
void PlatformWindowPosition(PlatformWindow* window, int32_t& x, int32_t& y);
// Sizes the client area and moves its top-left corner to (x, y).
void PlatformPlaceWindow(PlatformWindow* window, int32_t x, int32_t y, int32_t width, int32_t height);
// Shows the window, raised above the others and given the focus.
void PlatformShowWindow(PlatformWindow* window);
void PlatformHideWindow(PlatformWindow* window);

// True when the display offers exactly width x height (with bitsPerPixel bits
// when that is not 0) for full-screen use.
bool PlatformHasDisplayMode(int32_t width, int32_t height, int32_t bitsPerPixel);
// Switches the display to that exact mode with the window covering it.
bool PlatformEnterFullScreen(PlatformWindow* window, int32_t width, int32_t height, int32_t bitsPerPixel);
void PlatformLeaveFullScreen(PlatformWindow* window);

// The warning sound of a refused request.
void PlatformBeep(PlatformWindow* window);
// A message box with a warning sign and an OK button, in front of its owner
// window; blocks until dismissed.
void PlatformShowWarningBox(PlatformWindow* owner, const char* title, const char* text);

enum class PlatformEventKind {
    Other,        // anything the run-time does not handle
    Quit,         // the window system or a signal (SIGINT, SIGTERM) asks the program to end
    Close,        // the user closes the main window
    FocusLost,
    FocusGained,
    KeyDown,
    KeyUp,
    Text,         // typed text
    MouseButtonDown,
    MouseWheel,
};

struct PlatformEvent {
    PlatformEventKind kind = PlatformEventKind::Other;
    int32_t scancode = 0;  // keys: the USB usage number of the key's position
    bool repeat = false;   // keys: an automatic repeat
    int32_t button = 0;    // mouse buttons: 0 left, 1 right, 2 middle, 3 and up further buttons
    int32_t wheel = 0;     // the wheel's turn: positive away from the user
    char text[32] = {};    // typed text, UTF-8, zero-terminated
};

// Removes the next event from the queue; false when it is empty.
bool PlatformPollEvent(PlatformEvent& event);
// The next event, left in the queue; false when it is empty.
bool PlatformPeekEvent(PlatformEvent& event);
