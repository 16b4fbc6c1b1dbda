#include "runtime/host/renderer.h"

#include "runtime/host/main_window.h"
#include "runtime/host/program_end.h"
#include "runtime/host/runtime_host.h"
#include "runtime/platform/gl_device.h"
#include "runtime/platform/window_system.h"

namespace {

// GL objects go while the context is still current, then the context.
void ReleaseRenderer() {
    OpenGLVirazuze* renderer = Renderer();
    if (renderer == nullptr || renderer->context == nullptr) return;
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
    if (renderer != nullptr && renderer->window.window != nullptr) SetWindowedMode(*renderer);
}

void ActivateAfterChild() {
    OpenGLVirazuze* renderer = Renderer();
    if (renderer != nullptr && !renderer->window.hidden) PlatformShowWindow(renderer->window.window);
}

}  // namespace

OpenGLVirazuze& StartRenderer() {
    RuntimeHost& host = Host();
    if (host.renderer == nullptr) {
        host.renderer = new OpenGLVirazuze();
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
    PlatformGLViewport(0, 0, renderer.window.width, renderer.window.height);
}

void SetClearColour(int32_t colour) {
    OpenGLVirazuze* renderer = Renderer();
    if (renderer == nullptr) return;
    if (colour == -1) {
        renderer->clearEachFrame = false;
        return;
    }
    renderer->clearEachFrame = true;
    if (renderer->window.window == nullptr) return;
    const auto bits = static_cast<uint32_t>(colour);
    PlatformGLSetClearColour(static_cast<float>(bits & 0xFF) / 255.0f, static_cast<float>((bits >> 8) & 0xFF) / 255.0f,
                             static_cast<float>((bits >> 16) & 0xFF) / 255.0f, 1.0f);
    PlatformGLClear(true, false);
}

void ClearForNextFrame(OpenGLVirazuze& renderer) {
    if (renderer.window.window == nullptr) return;
    PlatformGLClear(renderer.clearEachFrame, renderer.depthClearPending);
    renderer.depthClearPending = false;
}
