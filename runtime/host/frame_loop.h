// The frame presentation loop: programs draw into the back buffer and call
// PresentFrame once per frame. It polls the input, honours the end keys,
// reads the window system's events (through the program's "TSM_WIN32_MSG"
// hook when it has one), swaps the buffers, clears for the next frame and
// paces the frame rate; while the window has lost the focus it holds the
// program in a pause loop.
#pragma once

#include <cstdint>

#include "runtime/host/renderer.h"
#include "runtime/platform/window_system.h"

using MessageHook = void (*)();

// Command, once per frame.
void PresentFrame();
// When the frame after the one due at nextFrameTime may be shown: one frame
// time later; a late frame is caught up by at most one frame, and after a
// longer delay the schedule starts again from now.
double NextFrameTime(double nextFrameTime, double frameTime, double now);
// Swap, clear, pace. False when the window system failed.
bool PresentFrameAndPace(OpenGLVirazuze* renderer, MessageHook hook);
// Handles every waiting event of the window system. With a hook, the hook is
// called before each event is taken from the queue; it reads that event
// through CurrentWindowEvent.
bool PumpMessages(OpenGLVirazuze* renderer, MessageHook hook);
// PumpMessages with the program's own hook, for readers of input between frames.
bool PumpWindowEvents();
// Command for the message hook: the event it is called for.
const PlatformEvent& CurrentWindowEvent();

// Pausing: while paused the program's loop is held inside PresentFrame. The
// window pauses the program when it loses the focus and resumes it when it
// gets it back, calling the program's "TSM_ON_PAUSE" and "TSM_ON_RESUME".
void SetPaused(int32_t flag);
void SetPauseEnabled(int32_t flag);
// Escape ends the program (on by default); Alt+F4 always does.
void SetEscapeEndsProgram(int32_t flag);
int32_t EscapeEndsProgram();

// Waits up to about 75 ms for input (a key, the mouse, a joystick), reading
// events meanwhile; holds the program while it is paused.
void IdleStep();
// Waits for a key press (after any held key is released), then for its release.
void WaitForKey();
// The same with the mouse buttons.
void WaitForMouseButton();
// With a debugger attached: "BP" and the value in hexadecimal to it, and the
// program brought back to the front at the next frame.
void DebuggerBreak(int32_t value);
// A value of 0 ends the program with code 21 ("Assertion: Value = 0").
void AssertValue(double value);
