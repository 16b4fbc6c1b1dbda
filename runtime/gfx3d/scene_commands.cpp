/*
 * Starts 3D drawing on the GL and adjusts it while a frame is drawn. Enter3DMode switches the 2D
 * drawing object into 3D mode once and applies the stored 3D state. BeginScene3D resets that state
 * when a scene starts. The setting commands store their value on the 3D renderer and touch the GL
 * only while 3D mode is on, so a value set during 2D drawing takes effect at the next Enter3DMode.
 */
#include "runtime/gfx3d/scene_commands.h"

#include "runtime/gfx2d/draw_state.h"
#include "runtime/gfx3d/renderer3d.h"
#include "runtime/gfx3d/scene_state.h"
#include "runtime/host/renderer.h"
#include "runtime/platform/gl_device.h"
#include "runtime/platform/gl_render.h"
#include "runtime/platform/gl_render3d.h"

namespace {

float ToFloat(double value) { return static_cast<float>(value); }

// Zero turns face culling off. Any other value turns it on and uses its sign to choose the front
// winding.
void ApplyCulling(int32_t culling) {
    SetGLFlag(GLFlag::CullFace, culling != 0);
    if (culling != 0) PlatformGLFrontFaces(culling > 0);
}

// The GL state that BeginScene3D sets and 2D drawing undoes.
void ApplySceneState(const Virazuze3D& r3d) {
    // Everything here comes from stored values, so this can rebuild the 3D state after 2D drawing
    // changed the GL. The model-view starts as the identity.
    const SceneState& scene = Scene();
    PlatformGLViewport(scene.viewport[0], scene.viewport[1], scene.viewport[2], scene.viewport[3]);
    PlatformGLLoadProjection(scene.projection.m);
    PlatformGLLoadModelView(IdentityMatrix().m);
    ApplyCulling(r3d.culling);
    SetGLFlag(GLFlag::DepthTest, true);
    PlatformGLDepthFunction(GLDepthTest::Less);
    PlatformGLDepthWrite(true);
    SetGLFlag(GLFlag::Dither, true);
    PlatformGLSceneHints();
    SetGLFlag(GLFlag::Fog, r3d.fogEnabled);
    SetGLFlag(GLFlag::Lighting, r3d.lightMask != 0);
    if (r3d.lightMask != 0) {
        TrackDiffuseColour();
    } else {
        SetGLFlag(GLFlag::ColorMaterial, false);
    }
    PlatformGLSphereMapping(r3d.sphereMapping);
}

}  // namespace

bool Enter3DMode() {
    Virazuze3D* r3d = Renderer3D();
    Sprite2D* draw = Draw2D();
    const OpenGLVirazuze* renderer = Renderer();
    if (r3d == nullptr || draw == nullptr || renderer == nullptr || renderer->window.window == nullptr) return false;
    // Already in 3D mode: the GL state is taken as intact and nothing is applied again.
    if (draw->mode3D) return true;
    draw->mode3D = true;
    ApplySceneState(*r3d);
    return true;
}

void BeginScene3D(double nearPlane, double farPlane, double fov) {
    Virazuze3D* r3d = Renderer3D();
    OpenGLVirazuze* renderer = Renderer();
    if (r3d == nullptr || !Enter3DMode()) return;
    int32_t viewport[4], height = 0, orientation = 0;
    ViewportInFramebuffer(viewport, height, orientation);
    // Values that make no projection keep the previous one; the rest of the
    // scene's start happens all the same.
    if (!SetSceneProjection(ToFloat(nearPlane), ToFloat(farPlane), ToFloat(fov), viewport, height, orientation)) {
        // When the projection is refused, the camera is still reset and the new viewport and
        // height are still recorded, as a successful SetSceneProjection would have done.
        SceneState& scene = Scene();
        SetCamera(0, 0, 0, 0, 0, -1);
        for (int i = 0; i < 4; ++i) scene.viewport[i] = viewport[i];
        scene.windowHeight = height;
    }
    // All eight GL lights go off and the mask is cleared, so no light carries over from the
    // previous scene.
    for (int32_t light = 0; light < 8; ++light) PlatformGLLightOff(light);
    r3d->lightMask = 0;
    r3d->lightsCurrent = false;
    r3d->fogEnabled = false;
    r3d->sphereMapping = false;
    r3d->celShading = false;
    r3d->culling = -1;
    for (GLFlag off : {GLFlag::LineSmooth, GLFlag::PolygonSmooth, GLFlag::PolygonOffsetPoint, GLFlag::StencilTest,
                       GLFlag::Normalize}) {
        SetGLFlag(off, false);
    }
    PlatformGLSmoothShading(true);
    ApplySceneState(*r3d);
    // The depth buffer is cleared with the next frame's clear.
    renderer->depthClearPending = true;
}

void SetCulling(int32_t mode) {
    Virazuze3D* r3d = Renderer3D();
    if (r3d == nullptr) return;
    // The mode is folded to -1, 0 or 1. For example, 5 becomes 1 and -3 becomes -1.
    r3d->culling = mode == 0 ? 0 : (mode < 0 ? -1 : 1);
    const Sprite2D* draw = Draw2D();
    if (draw != nullptr && draw->mode3D) ApplyCulling(r3d->culling);
}

void ClearDepth() {
    const OpenGLVirazuze* renderer = Renderer();
    if (renderer == nullptr || renderer->window.window == nullptr) return;
    // Depth writes are enabled first, because the GL does not clear the depth buffer while depth
    // writing is masked off.
    PlatformGLDepthWrite(true);
    PlatformGLClear(false, true);
}

void SetSphereMapping(int32_t on) {
    Virazuze3D* r3d = Renderer3D();
    if (r3d == nullptr) return;
    r3d->sphereMapping = on != 0;
    const Sprite2D* draw = Draw2D();
    if (draw != nullptr && draw->mode3D) PlatformGLSphereMapping(r3d->sphereMapping);
}
