/*
 * Implements the window-system interface on SDL2 with the X11 driver. PlatformVideoStart must
 * succeed first: window creation, desktop queries, PlatformHasDisplayMode and event reads return
 * failure while gVideoStarted is false. Windows and GL contexts are handed out as small heap
 * wrappers around SDL handles, owned by the caller and released through the matching destroy and
 * delete calls. Events are taken or peeked from SDL's queue and translated into PlatformEvent,
 * with unhandled types left as Other. Only display 0 is consulted for modes, desktop size and
 * usable bounds.
 */
#include "runtime/platform/window_system.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include "runtime/platform/input_system.h"

#include <string>

// Keeps the SDL window behind an opaque pointer; made in PlatformCreateWindow and freed in
// PlatformDestroyWindow.
struct PlatformWindow {
    SDL_Window* window;
};

// Keeps the GL context behind an opaque pointer; made in PlatformCreateContext and freed in
// PlatformDeleteContext.
struct PlatformContext {
    SDL_GLContext context;
};

// Leaks a leak checker is not to report in a program with a window (used only
// in sanitizer builds), the narrowest that hold: D-Bus, which the window
// system loads, keeps one block for the process's life; the software GL driver
// keeps buffers of multisampled drawables after their context is gone.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n"
           "leak:swrast_dri.so\n";
}

namespace {

// Set once by a successful PlatformVideoStart; later starts then return success without touching
// SDL again.
bool gVideoStarted = false;
// Owns the text behind the error pointer that PlatformVideoStart hands out, so that pointer stays
// valid until a later failed start overwrites it.
std::string gVideoError;

// Returns the first mode of display 0, in SDL's list order, whose size matches exactly;
// bitsPerPixel 0 accepts any depth. Modes SDL fails to report are skipped, and a count of zero or
// below gives false.
bool FindDisplayMode(int32_t width, int32_t height, int32_t bitsPerPixel, SDL_DisplayMode& found) {
    const int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode{};
        if (SDL_GetDisplayMode(0, i, &mode) != 0) continue;
        if (mode.w != width || mode.h != height) continue;
        if (bitsPerPixel != 0 && static_cast<int32_t>(SDL_BITSPERPIXEL(mode.format)) != bitsPerPixel) continue;
        found = mode;
        return true;
    }
    return false;
}

PlatformEventKind WindowEventKind(const SDL_WindowEvent& event) {
    switch (event.event) {
        case SDL_WINDOWEVENT_CLOSE: return PlatformEventKind::Close;
        case SDL_WINDOWEVENT_FOCUS_LOST: return PlatformEventKind::FocusLost;
        case SDL_WINDOWEVENT_FOCUS_GAINED: return PlatformEventKind::FocusGained;
        default: return PlatformEventKind::Other;
    }
}

// The target is reset first so that fields of a previous event, such as scancode or text, never
// carry over; unhandled types stay Other with every field zero.
void Translate(const SDL_Event& from, PlatformEvent& to) {
    to = PlatformEvent{};
    switch (from.type) {
        case SDL_QUIT: to.kind = PlatformEventKind::Quit; break;
        case SDL_WINDOWEVENT: to.kind = WindowEventKind(from.window); break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            to.kind = from.type == SDL_KEYDOWN ? PlatformEventKind::KeyDown : PlatformEventKind::KeyUp;
            to.scancode = static_cast<int32_t>(from.key.keysym.scancode);
            to.repeat = from.key.repeat != 0;
            break;
        case SDL_TEXTINPUT:
            to.kind = PlatformEventKind::Text;
            // SDL_strlcpy copies at most 31 bytes and terminates, so text stays a zero-terminated
            // string even for longer input.
            SDL_strlcpy(to.text, from.text.text, sizeof to.text);
            break;
        case SDL_MOUSEBUTTONDOWN:
            to.kind = PlatformEventKind::MouseButtonDown;
            to.button = PlatformButtonNumber(from.button.button);
            break;
        case SDL_MOUSEWHEEL:
            to.kind = PlatformEventKind::MouseWheel;
            // A flipped report is negated so the sign follows the physical turn, positive away
            // from the user.
            to.wheel = from.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -from.wheel.y : from.wheel.y;
            break;
        default: break;
    }
}

}  // namespace

bool PlatformVideoStart(const char*& error) {
    if (!gVideoStarted) {
        // The X window system only: without a display there is no window
        // (the off-screen driver would pretend there was one). The screen
        // saver stays off while the program runs (the window system's default).
        if (SDL_getenv("SDL_VIDEODRIVER") == nullptr) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        const char* display = SDL_getenv("DISPLAY");
        // DISPLAY is checked before SDL starts so the failure carries a readable reason; an empty
        // value counts as unset.
        if (display == nullptr || display[0] == 0) {
            gVideoError = "no X display (DISPLAY is not set)";
            error = gVideoError.c_str();
            return false;
        }
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            gVideoError = SDL_GetError();
            error = gVideoError.c_str();
            return false;
        }
        gVideoStarted = true;
    }
    // On success error is reset to null, so a caller may test it as well as the return value.
    error = nullptr;
    return true;
}

bool PlatformDesktop(DesktopInfo& desktop) {
    SDL_DisplayMode mode{};
    if (!gVideoStarted || SDL_GetDesktopDisplayMode(0, &mode) != 0) return false;
    desktop.width = mode.w;
    desktop.height = mode.h;
    desktop.bitsPerPixel = static_cast<int32_t>(SDL_BITSPERPIXEL(mode.format));
    // Starts as the whole screen at the origin before SDL fills in the usable area.
    SDL_Rect usable{0, 0, mode.w, mode.h};
    SDL_GetDisplayUsableBounds(0, &usable);
    desktop.usableX = usable.x;
    desktop.usableY = usable.y;
    desktop.usableWidth = usable.w;
    desktop.usableHeight = usable.h;
    return true;
}

PlatformWindow* PlatformCreateWindow(const char* title, int32_t width, int32_t height, int32_t samples) {
    if (!gVideoStarted) return nullptr;
    // Clears attributes left by an earlier window, so each window asks for exactly this visual;
    // SDL_CreateWindow picks its visual from these settings, so they must come first.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // A sample count of 0 or below asks for no multisample buffer at all.
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples > 0 ? samples : 0);
    // Created hidden at (0, 0); the caller places it with PlatformPlaceWindow and shows it with
    // PlatformShowWindow.
    SDL_Window* window = SDL_CreateWindow(title, 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window == nullptr) return nullptr;
    return new PlatformWindow{window};
}

void PlatformDestroyWindow(PlatformWindow* window) {
    if (window == nullptr) return;
    SDL_DestroyWindow(window->window);
    delete window;
}

PlatformContext* PlatformCreateContext(PlatformWindow* window) {
    if (window == nullptr) return nullptr;
    SDL_GLContext context = SDL_GL_CreateContext(window->window);
    if (context == nullptr) return nullptr;
    if (SDL_GL_MakeCurrent(window->window, context) != 0) {
        // A context that cannot be made current is replaced once.
        SDL_GL_DeleteContext(context);
        context = SDL_GL_CreateContext(window->window);
        if (context == nullptr) return nullptr;
        if (SDL_GL_MakeCurrent(window->window, context) != 0) {
            SDL_GL_DeleteContext(context);
            return nullptr;
        }
    }
    // The run-time paces its frames itself; a refusal (no vertical sync to
    // switch off) is harmless.
    SDL_GL_SetSwapInterval(0);
    return new PlatformContext{context};
}

bool PlatformMakeCurrent(PlatformWindow* window, PlatformContext* context) {
    // A null window or context is passed on as null; with both null, the current context is
    // released.
    return SDL_GL_MakeCurrent(window != nullptr ? window->window : nullptr,
                              context != nullptr ? context->context : nullptr) == 0;
}

void PlatformDeleteContext(PlatformContext* context) {
    if (context == nullptr) return;
    // Unbinds first so that the context is never deleted while it is current on this thread.
    SDL_GL_MakeCurrent(nullptr, nullptr);
    SDL_GL_DeleteContext(context->context);
    delete context;
}

bool PlatformSwapWindow(PlatformWindow* window) {
    if (window == nullptr) return false;
    // The result reports only whether a window was given, since SDL_GL_SwapWindow returns nothing
    // here.
    SDL_GL_SwapWindow(window->window);
    return true;
}

void PlatformSetWindowTitle(PlatformWindow* window, const char* title) {
    if (window != nullptr) SDL_SetWindowTitle(window->window, title);
}

void PlatformWindowClientSize(PlatformWindow* window, int32_t& width, int32_t& height) {
    int w = 0, h = 0;
    if (window != nullptr) SDL_GetWindowSize(window->window, &w, &h);
    width = w;
    height = h;
}

void PlatformWindowPosition(PlatformWindow* window, int32_t& x, int32_t& y) {
    int left = 0, top = 0;
    if (window != nullptr) SDL_GetWindowPosition(window->window, &left, &top);
    x = left;
    y = top;
}

void PlatformPlaceWindow(PlatformWindow* window, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (window == nullptr) return;
    // Size is set before position, both as SDL applies them to the window.
    SDL_SetWindowSize(window->window, width, height);
    SDL_SetWindowPosition(window->window, x, y);
}

void PlatformShowWindow(PlatformWindow* window) {
    if (window == nullptr) return;
    SDL_ShowWindow(window->window);
    SDL_RaiseWindow(window->window);
}

void PlatformHideWindow(PlatformWindow* window) {
    if (window != nullptr) SDL_HideWindow(window->window);
}

bool PlatformHasDisplayMode(int32_t width, int32_t height, int32_t bitsPerPixel) {
    SDL_DisplayMode mode{};
    return gVideoStarted && FindDisplayMode(width, height, bitsPerPixel, mode);
}

bool PlatformEnterFullScreen(PlatformWindow* window, int32_t width, int32_t height, int32_t bitsPerPixel) {
    SDL_DisplayMode mode{};
    if (window == nullptr || !FindDisplayMode(width, height, bitsPerPixel, mode)) return false;
    if (SDL_SetWindowDisplayMode(window->window, &mode) != 0) return false;
    // The mode is assigned to the window before it is shown and switched to full screen, so the
    // switch uses that mode rather than the desktop's.
    SDL_ShowWindow(window->window);
    if (SDL_SetWindowFullscreen(window->window, SDL_WINDOW_FULLSCREEN) != 0) return false;
    SDL_RaiseWindow(window->window);
    return true;
}

void PlatformLeaveFullScreen(PlatformWindow* window) {
    if (window != nullptr) SDL_SetWindowFullscreen(window->window, 0);
}

void PlatformBeep(PlatformWindow* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    // info.version must hold the compiled SDL version before SDL_GetWindowWMInfo fills the rest; a
    // window not backed by X11 makes no sound.
    if (window == nullptr || !SDL_GetWindowWMInfo(window->window, &info)) return;
    if (info.subsystem == SDL_SYSWM_X11) {
        // Rings at the base volume (percent 0) and flushes at once so the bell request reaches the
        // X server without waiting for other traffic.
        XBell(info.info.x11.display, 0);
        XFlush(info.info.x11.display);
    }
}

void PlatformShowWarningBox(PlatformWindow* owner, const char* title, const char* text) {
    // With its owner given, the box is the X window system's own.
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, title, text, owner != nullptr ? owner->window : nullptr);
}

namespace {

// Both read the queue the same way, so that a peeked event is the one the
// next poll removes (the window system's own poll may end a round early).
bool NextEvent(SDL_Event& next, SDL_eventaction action) {
    // Queued events are taken first; the X connection is pumped only when the queue is empty, then
    // the queue is read once more.
    if (!gVideoStarted) return false;
    if (SDL_PeepEvents(&next, 1, action, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) return true;
    SDL_PumpEvents();
    return SDL_PeepEvents(&next, 1, action, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1;
}

}  // namespace

bool PlatformPollEvent(PlatformEvent& event) {
    SDL_Event next;
    if (!NextEvent(next, SDL_GETEVENT)) return false;
    Translate(next, event);
    return true;
}

bool PlatformPeekEvent(PlatformEvent& event) {
    SDL_Event next;
    if (!NextEvent(next, SDL_PEEKEVENT)) return false;
    Translate(next, event);
    return true;
}
