/*
 * Creates, finds and frees the single 3D renderer, which is kept on the host's renderer object.
 * Start3D builds it once, but starts the shaders and model textures on every call. Renderer3D
 * gives null until then, and Release3D stops those parts before deleting it.
 */
#include "runtime/gfx3d/renderer3d.h"

#include "runtime/gfx2d/draw_state.h"
#include "runtime/gfx3d/debug_draw.h"
#include "runtime/gfx3d/model_textures.h"
#include "runtime/gfx3d/shader_programs.h"
#include "runtime/host/renderer.h"
#include "runtime/host/runtime_host.h"
#include "runtime/platform/gl_render3d.h"

Virazuze3D& Start3D() {
    OpenGLVirazuze& renderer = *Host().renderer;
    if (renderer.renderer3D == nullptr) {
        renderer.renderer3D = new Virazuze3D();
        InstallCollisionDrawing();
    }
    StartShaders();
    StartModelTextures();
    return *renderer.renderer3D;
}

Virazuze3D* Renderer3D() {
    const OpenGLVirazuze* renderer = Host().renderer;
    return renderer != nullptr ? renderer->renderer3D : nullptr;
}

void Release3D() {
    OpenGLVirazuze* renderer = Host().renderer;
    if (renderer == nullptr || renderer->renderer3D == nullptr) return;
    ReleaseShaders();
    ReleaseModelTextures();
    delete renderer->renderer3D;
    renderer->renderer3D = nullptr;
}

void TrackDiffuseColour() {
    Sprite2D* draw = Draw2D();
    PlatformGLTrackDiffuse();
    // Marks colour material as on in the 2D state's flag cache, so that the cache matches what the
    // platform call switched on.
    if (draw != nullptr) draw->flags[static_cast<int>(GLFlag::ColorMaterial)] = 1;
}
