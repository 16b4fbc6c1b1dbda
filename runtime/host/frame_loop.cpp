/*
 * Runs the once-per-frame presentation path and the waits between frames. PresentFrame handles a
 * pending activate request, records the frame times, holds the program while paused, checks the
 * end keys, pumps events, then swaps, clears and paces through PresentFrameAndPace, and finally
 * resets the draw state. The waits go through PumpOrEnd, so events keep being read and a failed
 * pump ends the program. Pause, escape, hook and activate state live in the shared RuntimeHost
 * record.
 */
#include "runtime/host/frame_loop.h"

#include <cmath>
#include <cstdio>

#include "runtime/gfx2d/draw_state.h"
#include "runtime/gfx2d/render_targets.h"
#include "runtime/gfx2d/backgrounds.h"
#include "runtime/host/debug_log.h"
#include "runtime/host/main_window.h"
#include "runtime/host/program_end.h"
#include "runtime/host/program_timer.h"
#include "runtime/host/runtime_host.h"
#include "runtime/input/input_devices.h"
#include "runtime/input/joysticks.h"
#include "runtime/input/keyboard.h"
#include "runtime/input/mouse.h"
#include "runtime/platform/os_services.h"
#include "runtime/sound/music.h"
#include "runtime/values/last_error.h"
#include "runtime/values/number_text.h"

namespace {

// End keys, by key number.
constexpr int32_t kKeyEscape = 1;
constexpr int32_t kKeyEscapeAlternative = 129;
constexpr int32_t kKeyLeftAlt = 56;
constexpr int32_t kKeyF4 = 62;

// Pacing sleeps only while more than this many milliseconds remain, and wakes
// this much early; the rest is spent reading events.
constexpr double kSleepAbove = 7;
// With 20 ms left the loop sleeps round(20 - 3) = 17 ms; with 5 ms left it neither sleeps nor
// stops, pumping messages until 1 ms or less remains.
constexpr double kWakeEarly = 3;
constexpr double kSpinAbove = 1;

// 15 rounds of a 5 ms nap give the idle step its roughly 75 ms limit.
constexpr int kIdleRounds = 15;
constexpr double kIdleNapMs = 5;
constexpr double kPauseNapMs = 200;

// Filled by the peek before each hook call and read by the hook through CurrentWindowEvent.
PlatformEvent gCurrentEvent;

bool KeyStateDown(int32_t code) {
    const InputDevices* input = Input();
    // The mask keeps the index in 0..255; bit 0x80 of the entry marks the key as down.
    return input != nullptr && (input->keyState[code & 255] & 0x80) != 0;
}

bool EscapePressed() {
    return EscapeEndsProgram() != 0 && (KeyStateDown(kKeyEscapeAlternative) || KeyStateDown(kKeyEscape));
}

// What every frame starts with: blending off at full alpha, white, no texture,
// the whole window as the viewport. The alpha cut-off and the filtering stay
// as the program set them.
void ResetFrameState() {
    Sprite2D* draw = Draw2D();
    if (draw == nullptr) return;
    SetGLFlag(GLFlag::Blend, false);
    draw->alphaFactor = 1;
    RestoreWhite();
    BindSpriteTexture(-1);
    SetViewport(0, 0, 0, 0);
}

void EndWithoutError() {
    SetLastError(kErrorSuccess);
    EndProgram();
}

// The program's "TSM_WIN32_MSG", looked up once for the whole run.
MessageHook ProgramMessageHook() {
    RuntimeHost& host = Host();
    // The flag is set before searching, so a program without the hook is searched only once; the
    // table ends at the first entry with no function.
    if (!host.messageHookLooked) {
        host.messageHookLooked = true;
        for (const FunctionTableEntry* entry = host.functionTable;
             entry != nullptr && entry->function != nullptr; ++entry) {
            if (entry->name != nullptr && CompareTexts(Compare::Equal, "TSM_WIN32_MSG", entry->name) != 0) {
                host.messageHook = entry->function;
                break;
            }
        }
    }
    return host.messageHook;
}

// Every wait between frames goes through here, so looping music keeps going.
void PumpOrEnd() {
    KeepMusicLooping();
    if (!PumpWindowEvents()) EndWithoutError();
}

void PauseLoop() {
    RuntimeHost& host = Host();
    std::fputs("pause loop in showscreen/hibernate\n", stdout);
    std::fflush(stdout);
    // Ends when the pause is lifted or an activate request arrives, as DebuggerBreak sets.
    while (host.paused && !host.activateRequest) {
        PumpOrEnd();
        SleepMs(kPauseNapMs);
    }
    std::fputs("pause loop ended\n", stdout);
    std::fflush(stdout);
}

bool AnyJoystickActive() {
    for (int32_t index = 0; index < JoystickCount(); ++index) {
        for (int32_t button = 0; button < kPlatformJoystickButtons; ++button) {
            if (JoystickButton(index, button) != 0) return true;
        }
        if (JoystickHatX(index) != 0 || JoystickHatY(index) != 0) return true;
    }
    return false;
}

bool AnyMouseButtonDown() { return (ReadMouse(false).buttons & 3u) != 0; }

enum class IdleEnd { Quiet, Paused, Key, Mouse, Joystick };

// The idle step, telling why it ended.
IdleEnd IdleWait() {
    // The starting mouse state, against which movement and button changes are measured.
    const MouseRead start = ReadMouse(false);
    for (int round = 0; round < kIdleRounds; ++round) {
        PumpOrEnd();
        if (Host().paused) {
            PauseLoop();
            return IdleEnd::Paused;
        }
        PollInput();
        if (EscapePressed()) EndWithoutError();
        if (AnyKeyDown()) return IdleEnd::Key;
        const MouseRead now = ReadMouse(false);
        // Only the low two button bits count, as in AnyMouseButtonDown.
        if (now.x != start.x || now.y != start.y || (now.buttons & 3u) != (start.buttons & 3u)) return IdleEnd::Mouse;
        if (AnyJoystickActive()) return IdleEnd::Joystick;
        SleepMs(kIdleNapMs);
    }
    return IdleEnd::Quiet;
}

}  // namespace

void PresentFrame() {
    RuntimeHost& host = Host();
    OpenGLVirazuze* renderer = Renderer();
    // The window is shown once per request and the flag cleared.
    if (host.activateRequest) {
        std::fputs("activate\n", stdout);
        if (renderer != nullptr) PlatformShowWindow(renderer->window.window);
        std::fputs("ok\n", stdout);
        std::fflush(stdout);
        host.activateRequest = false;
    }
    host.frameTimePrevious = host.frameTimeNow;
    host.frameTimeNow = ProgramTime();
    while (host.paused) IdleStep();

    PollInput();
    // Alt+F4 ends the program whatever EscapeEndsProgram says.
    if (EscapePressed() || (KeyStateDown(kKeyLeftAlt) && KeyStateDown(kKeyF4))) EndWithoutError();
    KeepMusicLooping();
    const MessageHook hook = ProgramMessageHook();
    if (!PumpMessages(renderer, hook) || !PresentFrameAndPace(renderer, hook)) EndWithoutError();
    ResetFrameState();
}

bool PresentFrameAndPace(OpenGLVirazuze* renderer, MessageHook hook) {
    if (renderer != nullptr && renderer->window.window != nullptr) {
        EndRenderTarget();  // drawing goes back to the screen before it is shown
        if (!PlatformSwapWindow(renderer->window.window)) return false;
        // Cleared right after the swap, so the next frame starts on a clean back buffer.
        ClearForNextFrame(*renderer);
    }
    FramePacing& pacing = Host().pacing;
    for (;;) {
        if (!PumpMessages(renderer, hook)) return false;
        const double wait = pacing.nextFrameTime - ProgramTime();
        if (wait > kSleepAbove) {
            SleepMs(std::round(wait - kWakeEarly));
        } else if (wait <= kSpinAbove) {
            break;
        }
    }
    // With a frame time of 0 or less the schedule stays put, the wait soon turns negative and
    // frames are not paced.
    if (pacing.frameTime > 0) pacing.nextFrameTime = NextFrameTime(pacing.nextFrameTime, pacing.frameTime, ProgramTime());
    return true;
}

double NextFrameTime(double nextFrameTime, double frameTime, double now) {
    // With nextFrameTime 100 and frameTime 16: now 110 gives 116; now 125 gives 116, then 132; now
    // 150 gives 166, that is 150 + 16.
    double next = nextFrameTime + frameTime;
    if (next < now) next += frameTime;
    if (next < now) next = now + frameTime;
    return next;
}

bool PumpMessages(OpenGLVirazuze* renderer, MessageHook hook) {
    (void)renderer;  // the one main window receives every event
    PlatformEvent event;
    for (;;) {
        // With a hook, each event is peeked into gCurrentEvent and the hook runs on it before the
        // same event is polled and handled here; an empty peek ends the loop.
        if (hook != nullptr) {
            if (!PlatformPeekEvent(gCurrentEvent)) break;
            hook();
        }
        if (!PlatformPollEvent(event)) break;
        InputHandleEvent(event);
        HandleWindowEvent(event);
    }
    return true;
}

bool PumpWindowEvents() { return PumpMessages(Renderer(), ProgramMessageHook()); }

const PlatformEvent& CurrentWindowEvent() { return gCurrentEvent; }

void SetPaused(int32_t flag) {
    RuntimeHost& host = Host();
    // The callbacks run only on a change, so repeated SetPaused(1) calls TSM_ON_PAUSE once; with
    // pausing disabled the effective flag is always false.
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
    // Disabling pausing while paused resumes at once and tells the program.
    if (!host.pauseEnabled && host.paused) {
        host.paused = false;
        CallByName("TSM_ON_RESUME");
    }
}

void SetEscapeEndsProgram(int32_t flag) { Host().escapeEndsProgram = flag != 0; }

int32_t EscapeEndsProgram() { return Host().escapeEndsProgram ? 1 : 0; }

void IdleStep() { IdleWait(); }

void WaitForKey() {
    while (AnyKeyDown()) SleepMs(kIdleNapMs);
    // The idle step's own key test has seen the press that ended it; a
    // second test could miss a press already released.
    for (;;) {
        PumpOrEnd();
        if (IdleWait() == IdleEnd::Key || AnyKeyDown()) break;
    }
    while (AnyKeyDown()) SleepMs(kIdleNapMs);
}

// Waits for any held button to be released, then for a press, then for its release.
void WaitForMouseButton() {
    while (AnyMouseButtonDown()) IdleStep();
    while (!AnyMouseButtonDown()) IdleStep();
    while (AnyMouseButtonDown()) IdleStep();
}

void DebuggerBreak(int32_t value) {
    if (!PlatformDebuggerAttached()) return;
    char text[24];
    // 24 bytes hold "BP" and the at most eight hex digits of a 32-bit value.
    std::snprintf(text, sizeof text, "BP%x", static_cast<uint32_t>(value));
    PlatformDebuggerOutput(text);
    // Returns the mouse to normal, unpauses, refreshes the keyboard and joystick state and asks
    // the next PresentFrame to show the window.
    PlatformSetRelativeMouse(false);
    RuntimeHost& host = Host();
    host.paused = false;
    PollKeyboard();
    for (int32_t index = 0; index < JoystickCount(); ++index) ReadJoystick(index);
    host.activateRequest = true;
}

void AssertValue(double value) {
    // A NaN compares unequal to 0 and passes too.
    if (value != 0) return;
    const BasicString text = StringConcat(StringConcat("Assertion: Value = ", NumberToText(value)), "\n");
    DebugOutput(text.text);
    SetLastError(kErrorAssertion);
    EndProgram();
}
