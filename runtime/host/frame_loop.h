// The frame presentation loop: programs draw into the back buffer and call
// PresentFrame once per frame. It reads the window system's events, honours
// the end keys, swaps the buffers, clears for the next frame and paces the
// frame rate.
#pragma once

#include <cstdint>

#include "runtime/host/renderer.h"
#include "runtime/platform/window_system.h"

using MessageHook = void (*)();

// Command, once per frame.
void PresentFrame();
// Swap, clear, pace. False when the window system failed.
bool PresentFrameAndPace(OpenGLVirazuze* renderer, MessageHook hook);
// Handles every waiting event of the window system. With a hook, the hook is
// called before each event is taken from the queue; it reads that event
// through CurrentWindowEvent.
bool PumpMessages(OpenGLVirazuze* renderer, MessageHook hook);
// The event the message hook is called for.
const PlatformEvent& CurrentWindowEvent();

// Pausing: while paused, the program's loop is held. The window pauses the
// program when it loses the focus and resumes it when it gets it back, with
// the program's "TSM_ON_PAUSE" and "TSM_ON_RESUME" called on each change.
void SetPaused(int32_t flag);
void SetPauseEnabled(int32_t flag);
// Escape ends the program (on by default); Alt+F4 always does.
void SetEscapeEndsProgram(int32_t flag);
int32_t EscapeEndsProgram();
