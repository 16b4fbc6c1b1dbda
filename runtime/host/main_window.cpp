/*
 * Creates and manages the program's one main window and its OpenGL context, whose state lives in
 * the renderer's window record. CreateMainWindow has to run first: it fills that record, falls
 * back to fewer samples per pixel when needed, checks once per process for a software driver,
 * reads the GL capabilities and leaves the window hidden. SetWindowedMode, SetFullScreenMode,
 * HideWindowMode and DestroyMainWindow then switch the display; each does nothing, or reports
 * failure, once the record holds no window. SetMainWindowCaption keeps the caption in the host
 * record, so that HandleWindowEvent can add or remove the pause mark when the focus changes.
 */
#include "runtime/host/main_window.h"

#include <cstdio>

#include "runtime/gfx2d/draw_state.h"
#include "runtime/host/debug_log.h"
#include "runtime/host/frame_loop.h"
#include "runtime/host/program_end.h"
#include "runtime/host/program_timer.h"
#include "runtime/host/runtime_host.h"
#include "runtime/platform/gl_device.h"
#include "runtime/platform/os_files.h"
#include "runtime/values/text_encoding.h"

namespace {

constexpr const char* kWindowTitle = "Tesmora";
constexpr const char* kDriverNoteFile = "opengldriver.txt";
// One byte below the buffer size, so that the note can always be zero-terminated.
constexpr int32_t kDriverNoteMaxBytes = 2047;
constexpr const char* kDriverBoxTitle = "No OpenGL Hardware Drivers";
// Latin-1, as every run-time text.
constexpr const char* kDriverBoxText =
    "Please update your GFX adapter's driver\nso it can render OpenGL by HARDWARE\n\n\n"
    "Bitte aktualisieren Sie Ihren\nGrafkkartentreiber, damit er OpenGL\nper HARDWARE unterst\xFCtzt!";

// Once per process: the driver is judged, and the user warned, only once.
bool gSoftwareChecked = false;

// The software-driver warning: a log line always; a message box only when the
// program ships "opengldriver.txt" (its text, or the built-in one when empty).
void CheckSoftwareDriver(PlatformWindow* window) {
    // The flag is set before the driver is asked, so a window made later skips both the check and
    // the box, whatever the first result was.
    if (gSoftwareChecked) return;
    gSoftwareChecked = true;
    if (!PlatformGLIsSoftware()) return;
    DebugLog("*** OpenGL Software Emulation - update driver!\n");
    const PlatformFile file = PlatformOpenFile(kDriverNoteFile, FileOpenMode::ReadExisting);
    if (file == kNoFile) return;
    char note[kDriverNoteMaxBytes + 1];
    const int64_t got = PlatformReadFile(file, note, kDriverNoteMaxBytes);
    PlatformCloseFile(file);
    // A failed read (negative) or an empty file gives length 0, so the built-in text is shown
    // instead.
    const int32_t length = got > 0 ? static_cast<int32_t>(got) : 0;
    note[length] = 0;
    const TextView text = length > 0 ? TextView(note, length) : TextView(kDriverBoxText);
    PlatformShowWarningBox(window, kDriverBoxTitle, Latin1ToUtf8(text).c_str());
}

void ReadCapabilities(OpenGLVirazuze& renderer) {
    // Names are matched as whole words: "GL_ARB_fragment_program" also starts
    // "GL_ARB_fragment_program_shadow".
    renderer.gl.multitexture = PlatformGLHasExtension("GL_ARB_multitexture");
    // shaderObjects follows the fragment-program extension only; no separate shader-objects name
    // is asked for.
    renderer.gl.shaderObjects = PlatformGLHasExtension("GL_ARB_fragment_program");
    const std::string extensions = PlatformGLExtensions();
    // These are plain substring searches over the whole extension string, not the whole-word
    // matching used above.
    renderer.window.bgraSupported = extensions.find("_texture_format_BGRA8888") != std::string::npos ||
                                    extensions.find("GL_EXT_bgra") != std::string::npos;
    if (renderer.window.bgraSupported) {
        DebugLog("BGRA ext supported\n");
    } else {
        // When BGRA is missing, the full extension list is logged so the driver's offer can be
        // read afterwards.
        const BasicString line = StringConcat(StringConcat("BGRA ext NOT supported\n", extensions.c_str()), "\n");
        DebugLog(line.text);
    }
    renderer.gl.maxTextureSize = PlatformGLMaxTextureSize();
    char line[48];
    std::snprintf(line, sizeof line, "Texture size limit: %d\n", renderer.gl.maxTextureSize);
    DebugLog(line);
}

// The window with the most samples per pixel the display offers, from the
// asked count halving down to 1; without multisampling when none is offered.
PlatformWindow* CreateWindowWithSamples(int32_t width, int32_t height, int32_t samples) {
    // Example: samples 8 tries 8, 4, 2 and 1; samples 6 tries 6, 3 and 1. With 0 or a negative
    // count the loop never runs and only the plain window is tried.
    for (int32_t n = samples; n > 0; n /= 2) {
        PlatformWindow* window = PlatformCreateWindow(kWindowTitle, width, height, n);
        if (window != nullptr) return window;
    }
    return PlatformCreateWindow(kWindowTitle, width, height, 0);
}

void Fail(OpenGLVirazuze& renderer, const char* reason) {
    // The reason is kept in renderer.failure, which InitialiseHost prints to stderr when the
    // window cannot be made.
    renderer.failure = reason;
    const BasicString line = StringConcat(StringConcat("Window creation failed: ", reason), "\n");
    DebugLog(line.text);
}

}  // namespace

bool CreateMainWindow(OpenGLVirazuze& renderer, int32_t width, int32_t height, int32_t depth,
                      int32_t framesPerSecond, int32_t samples) {
    // The rate is set before anything can fail, so frame pacing works even in a run without a
    // window.
    SetFrameRate(framesPerSecond);
    const char* error = nullptr;
    if (!PlatformVideoStart(error)) {
        Fail(renderer, error);
        return false;
    }
    renderer.window.samples = samples;
    DebugLog("WIN32 init video\n");
    DesktopInfo desktop;
    PlatformDesktop(desktop);
    renderer.desktopWidth = desktop.width;
    renderer.desktopHeight = desktop.height;
    renderer.desktopDepth = desktop.bitsPerPixel;

    WindowState& state = renderer.window;
    // 0 stands for the desktop's value: a width of 0 on a 1920-pixel desktop gives 1920.
    state.width = width != 0 ? width : desktop.width;
    state.height = height != 0 ? height : desktop.height;
    state.depth = depth != 0 ? depth : desktop.bitsPerPixel;
    state.fullScreen = false;
    state.window = CreateWindowWithSamples(state.width, state.height, samples);
    if (state.window == nullptr) {
        Fail(renderer, "the display offers no double-buffered OpenGL window");
        return false;
    }
    renderer.context = PlatformCreateContext(state.window);
    if (renderer.context == nullptr) {
        // The window is dropped and the record cleared, so the mode functions and
        // DestroyMainWindow later find no window and return early.
        PlatformDestroyWindow(state.window);
        state.window = nullptr;
        Fail(renderer, "no OpenGL context can be made for the window");
        return false;
    }

    CheckSoftwareDriver(state.window);
    PlatformGLClear(true, true);
    PlatformWindowClientSize(state.window, state.width, state.height);

    DebugLog("get accurate timer - 1st call\n");
    // If this is the first ProgramTime call since InitialiseTimer, it sets the origin and
    // creationTime is 0.
    state.creationTime = ProgramTime();
    DebugLog("flip - 1st call\n");
    PlatformSwapWindow(state.window);

    ReadCapabilities(renderer);
    DebugLog("init fbo\n");

    // The window stays hidden until SetWindowedMode or SetFullScreenMode shows it.
    PlatformHideWindow(state.window);
    DebugLog("2D VP\n");
    ResetViewport(renderer);
    Reset2DState();
    DebugLog("OGRB init [OK]\n");
    return true;
}

bool SetWindowedMode(OpenGLVirazuze& renderer) {
    WindowState& state = renderer.window;
    // Without a window this reports success and changes nothing.
    if (state.window == nullptr) return true;
    if (state.fullScreen) PlatformLeaveFullScreen(state.window);
    // Centred in the usable area, wherever that area starts on the screen.
    DesktopInfo desktop;
    PlatformDesktop(desktop);
    // Integer halving: a usable area starting at x 0 and 1920 wide, with an 800-wide window, gives
    // x = 560. A window wider than the area starts left of usableX.
    const int32_t x = desktop.usableX + (desktop.usableWidth - state.width) / 2;
    const int32_t y = desktop.usableY + (desktop.usableHeight - state.height) / 2;
    PlatformPlaceWindow(state.window, x, y, state.width, state.height);
    PlatformShowWindow(state.window);
    ResetViewport(renderer);
    state.fullScreen = false;
    state.hidden = false;
    return true;
}

bool SetFullScreenMode(OpenGLVirazuze& renderer) {
    WindowState& state = renderer.window;
    if (state.window == nullptr) return false;
    // The asked depth only when it differs from the desktop's; then any depth.
    int32_t bits = state.depth != renderer.desktopDepth ? state.depth : 0;
    if (!PlatformHasDisplayMode(state.width, state.height, bits)) bits = 0;
    if (!PlatformHasDisplayMode(state.width, state.height, bits)) {
        PlatformBeep(state.window);
        DebugLog("No Fullscreen Mode available\n");
        SetWindowedMode(renderer);
        return false;
    }
    // The window itself switches (the context and its textures stay).
    if (!PlatformEnterFullScreen(state.window, state.width, state.height, bits)) return false;
    ResetViewport(renderer);
    state.fullScreen = true;
    return true;
}

void SetScreenMode(int32_t width, int32_t height, int32_t depth, int32_t fullScreen) {
    OpenGLVirazuze* renderer = Renderer();
    if (renderer == nullptr) return;
    WindowState& state = renderer->window;
    // A 0 keeps the stored value, so SetScreenMode(0, 0, 0, 1) goes full screen at the current
    // size.
    if (width != 0) state.width = width;
    if (height != 0) state.height = height;
    if (depth != 0) state.depth = depth;
    if (fullScreen != 0) {
        SetFullScreenMode(*renderer);
    } else {
        SetWindowedMode(*renderer);
    }
}

void HideWindowMode(OpenGLVirazuze& renderer) {
    WindowState& state = renderer.window;
    if (state.window == nullptr) return;
    if (state.fullScreen) PlatformLeaveFullScreen(state.window);
    PlatformHideWindow(state.window);
    state.fullScreen = false;
    // hidden is set before messages are pumped, so the focus loss that hiding causes reaches
    // HandleWindowEvent as a hidden window and does not pause the program.
    state.hidden = true;
    PumpMessages(&renderer, nullptr);
}

void DestroyMainWindow(OpenGLVirazuze& renderer) {
    WindowState& state = renderer.window;
    if (state.window == nullptr) return;
    if (state.fullScreen) PlatformLeaveFullScreen(state.window);
    state.fullScreen = false;
    // The context stops being current before its window goes; the context itself was already
    // deleted by the Renderer end step, which runs before MainWindow.
    PlatformMakeCurrent(nullptr, nullptr);
    PlatformDestroyWindow(state.window);
    state.window = nullptr;
    state.width = 0;
    state.height = 0;
}

int32_t IsFullScreen() {
    const OpenGLVirazuze* renderer = Renderer();
    return renderer != nullptr && renderer->window.fullScreen ? 1 : 0;
}

void SetMainWindowCaption(TextView caption) {
    RuntimeHost& host = Host();
    host.windowCaption = StringConcat(caption, "");  // a copy: caption may be the kept one
    const OpenGLVirazuze* renderer = Renderer();
    // The title is set from the argument directly, without the pause mark, even if the window
    // currently has no focus.
    if (renderer != nullptr) PlatformSetWindowTitle(renderer->window.window, Latin1ToUtf8(caption).c_str());
}

void HandleWindowEvent(const PlatformEvent& event) {
    RuntimeHost& host = Host();
    const OpenGLVirazuze* renderer = Renderer();
    switch (event.kind) {
        case PlatformEventKind::Close:
        case PlatformEventKind::Quit:
            EndProgram();
            break;
        case PlatformEventKind::FocusLost:
        case PlatformEventKind::FocusGained: {
            // A window hidden on purpose loses the focus as it hides; a
            // program started hidden runs in the background, never paused.
            if (host.settings.debugRun != 0 || renderer == nullptr || renderer->window.hidden) break;
            const bool lost = event.kind == PlatformEventKind::FocusLost;
            // Losing the focus shows the kept caption plus " <pause>"; regaining it restores the
            // kept caption unchanged.
            const BasicString caption = lost ? StringConcat(host.windowCaption, " <pause>") : host.windowCaption;
            PlatformSetWindowTitle(renderer->window.window, Latin1ToUtf8(caption).c_str());
            SetPaused(lost ? 1 : 0);
            break;
        }
        default: break;
    }
}
