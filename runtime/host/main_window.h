// The program's one main window and its OpenGL context: creation with the
// software-driver check, windowed, full-screen and hidden display, the
// caption, and what the window system tells the window.
#pragma once

#include <cstdint>

#include "runtime/host/renderer.h"
#include "runtime/platform/window_system.h"
#include "runtime/values/string_value.h"

// Creates the window (hidden) and its context. depth 0 means the desktop's
// colour depth; width or height 0 the desktop's. samples > 0 asks for that
// many samples per pixel, then half as many, down to 1, then none. False when
// no window or context can be made; the reason is then in the log.
bool CreateMainWindow(OpenGLVirazuze& renderer, int32_t width, int32_t height, int32_t depth,
                      int32_t framesPerSecond, int32_t samples);
// Shows the window centred in the desktop's usable area; leaves full screen.
bool SetWindowedMode(OpenGLVirazuze& renderer);
// Switches the display to exactly the window's size (and depth, when it is not
// the desktop's); otherwise beeps, logs "No Fullscreen Mode available",
// returns to windowed display and gives false.
bool SetFullScreenMode(OpenGLVirazuze& renderer);
// Command: width, height and depth replace the stored values when not 0; then
// full screen when fullScreen is nonzero, else windowed.
void SetScreenMode(int32_t width, int32_t height, int32_t depth, int32_t fullScreen);
// Hides the window (a program started hidden).
void HideWindowMode(OpenGLVirazuze& renderer);
void DestroyMainWindow(OpenGLVirazuze& renderer);
// 1 while the display is switched to full screen, else 0.
int32_t IsFullScreen();

// Sets the caption (Latin-1) and keeps it as the program's caption, to which
// " <pause>" is added while the window has lost the focus.
void SetMainWindowCaption(TextView caption);
// What the window does with an event from the window system: closing ends
// the program; losing and regaining the focus pause and resume it.
void HandleWindowEvent(const PlatformEvent& event);
