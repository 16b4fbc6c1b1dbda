#include "runtime/host/frame_loop.h"

#include <cmath>
#include <cstdio>

#include "runtime/host/main_window.h"
#include "runtime/host/program_end.h"
#include "runtime/host/program_timer.h"
#include "runtime/host/runtime_host.h"
#include "runtime/values/last_error.h"

namespace {

// Key positions (USB usage numbers) of the end keys.
constexpr int32_t kKeyEscape = 41;
constexpr int32_t kKeyF4 = 61;
constexpr int32_t kKeyLeftAlt = 226;

// Pacing sleeps only while more than this many milliseconds remain, and wakes
// this much early; the rest is spent pumping events.
constexpr double kSleepAbove = 7;
constexpr double kWakeEarly = 3;
constexpr double kSpinAbove = 1;

PlatformEvent gCurrentEvent;

bool EndKeysDown() {
    const bool escape = EscapeEndsProgram() != 0 && PlatformKeyIsDown(kKeyEscape);
    return escape || (PlatformKeyIsDown(kKeyLeftAlt) && PlatformKeyIsDown(kKeyF4));
}

}  // namespace

void PresentFrame() {
    RuntimeHost& host = Host();
    OpenGLVirazuze* renderer = Renderer();
    if (host.activateRequest) {
        std::fputs("activate\n", stdout);
        if (renderer != nullptr) PlatformShowWindow(renderer->window.window);
        std::fputs("ok\n", stdout);
        host.activateRequest = false;
    }
    host.frameTimePrevious = host.frameTimeNow;
    host.frameTimeNow = ProgramTime();

    if (EndKeysDown()) {
        SetLastError(kErrorSuccess);
        EndProgram();
    }
    PumpMessages(renderer, nullptr);
    if (!PresentFrameAndPace(renderer, nullptr)) {
        SetLastError(kErrorSuccess);
        EndProgram();
    }
}

bool PresentFrameAndPace(OpenGLVirazuze* renderer, MessageHook hook) {
    if (renderer != nullptr && renderer->window.window != nullptr) {
        if (!PlatformSwapWindow(renderer->window.window)) return false;
        ClearForNextFrame(*renderer);
    }
    FramePacing& pacing = Host().pacing;
    for (;;) {
        PumpMessages(renderer, hook);
        const double wait = pacing.nextFrameTime - ProgramTime();
        if (wait > kSleepAbove) {
            SleepMs(std::round(wait - kWakeEarly));
        } else if (wait <= kSpinAbove) {
            break;
        }
    }
    if (pacing.frameTime > 0) {
        // A late frame is caught up by at most one frame; after a longer
        // delay the schedule starts again from now.
        const double now = ProgramTime();
        double next = pacing.nextFrameTime + pacing.frameTime;
        if (next < now) next += pacing.frameTime;
        if (next < now) next = now + pacing.frameTime;
        pacing.nextFrameTime = next;
    }
    return true;
}

bool PumpMessages(OpenGLVirazuze* renderer, MessageHook hook) {
    (void)renderer;  // the one main window receives every event
    PlatformEvent event;
    for (;;) {
        if (hook != nullptr) {
            if (!PlatformPeekEvent(gCurrentEvent)) break;
            hook();
        }
        if (!PlatformPollEvent(event)) break;
        HandleWindowEvent(event);
    }
    return true;
}

const PlatformEvent& CurrentWindowEvent() { return gCurrentEvent; }

void SetPaused(int32_t flag) {
    RuntimeHost& host = Host();
    const bool effective = flag != 0 && host.pauseEnabled;
    if (effective != host.paused) {
        host.paused = effective;
        CallByName(effective ? "TSM_ON_PAUSE" : "TSM_ON_RESUME");
    }
    host.paused = effective;
}

void SetPauseEnabled(int32_t flag) {
    RuntimeHost& host = Host();
    host.pauseEnabled = flag != 0;
    if (!host.pauseEnabled && host.paused) {
        host.paused = false;
        CallByName("TSM_ON_RESUME");
    }
}

void SetEscapeEndsProgram(int32_t flag) { Host().escapeEndsProgram = flag != 0; }

int32_t EscapeEndsProgram() { return Host().escapeEndsProgram ? 1 : 0; }
