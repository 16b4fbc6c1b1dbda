/*
 * Keeps the single renderer object in the host record and connects it to the program's end and the
 * core's window hooks. StartRenderer creates it on the first call, registers the Renderer and
 * MainWindow end steps and the hooks, and returns the same object on every call. At the end,
 * ReleaseRenderer frees the GL objects while the context exists, and ReleaseMainWindow later
 * destroys the window.
 */
#include "runtime/host/renderer.h"

#include "runtime/gfx2d/bitmap_fonts.h"
#include "runtime/gfx2d/draw_state.h"
#include "runtime/gfx2d/render_targets.h"
#include "runtime/gfx2d/texture_store.h"
#include "runtime/gfx3d/renderer3d.h"
#include "runtime/host/main_window.h"
#include "runtime/host/program_end.h"
#include "runtime/host/runtime_host.h"
#include "runtime/platform/gl_device.h"
#include "runtime/platform/window_system.h"

namespace {

// GL objects go while the context is still current, then the context.
void ReleaseRenderer() {
    OpenGLVirazuze* renderer = Renderer();
    if (renderer == nullptr) return;
    ReleaseFontTables();  // no GL objects of their own: the textures are the store's
    // Without a context, only the font tables go; the 3D, render-target and texture objects are
    // left alone.
    if (renderer->context == nullptr) return;
    Release3D();
    ReleaseRenderTargets();
    ReleaseTextureStore();
    PlatformDeleteContext(renderer->context);
    renderer->context = nullptr;
}

void ReleaseMainWindow() {
    OpenGLVirazuze* renderer = Renderer();
    if (renderer != nullptr) DestroyMainWindow(*renderer);
}

// What the core asks of the window (platform queries, child processes).
int32_t AnswerGLQuery(TextView name) {
    const OpenGLVirazuze* renderer = Renderer();
    if (renderer == nullptr || renderer->context == nullptr) return 0;
    const BasicString copy = StringConcat(name, "");  // zero-terminated
    return PlatformGLHasEntryPoint(copy.text) ? 1 : 0;
}

void LeaveFullScreenForChild() {
    OpenGLVirazuze* renderer = Renderer();
    // A child process gets the desktop back: full screen is left, and the window is shown centred.
    if (renderer != nullptr && renderer->window.window != nullptr) SetWindowedMode(*renderer);
}

void ActivateAfterChild() {
    OpenGLVirazuze* renderer = Renderer();
    // A program running hidden stays hidden after the child process ends.
    if (renderer != nullptr && !renderer->window.hidden) PlatformShowWindow(renderer->window.window);
}

}  // namespace

OpenGLVirazuze& StartRenderer() {
    RuntimeHost& host = Host();
    // Only the first call creates and registers anything; later calls just return the existing
    // object.
    if (host.renderer == nullptr) {
        host.renderer = new OpenGLVirazuze();
        CreateTextureStore();
        CreateRenderTargets();
        CreateFontTables();
        SetEndStep(EndStep::Renderer, ReleaseRenderer);
        SetEndStep(EndStep::MainWindow, ReleaseMainWindow);
        host.windowHooks.glExtension = AnswerGLQuery;
        host.windowHooks.beforeChildProcess = LeaveFullScreenForChild;
        host.windowHooks.afterChildProcess = ActivateAfterChild;
    }
    return *host.renderer;
}

OpenGLVirazuze* Renderer() { return Host().renderer; }

void ResetViewport(OpenGLVirazuze& renderer) {
    if (renderer.window.window == nullptr) return;
    // With a 2D drawing object, the viewport is reset through it with all zeros; without one, the
    // whole window size is set directly.
    if (Draw2D() != nullptr) {
        SetViewport(0, 0, 0, 0);
    } else {
        PlatformGLViewport(0, 0, renderer.window.width, renderer.window.height);
    }
}
