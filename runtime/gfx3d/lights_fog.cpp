/*
 * Turns light and fog requests into fixed-function GL state and keeps a copy of each enabled light
 * in the renderer, with one lightMask bit per light. SetLight stores a light's setup, marks the
 * copies stale and calls RefreshLights. RefreshLights reissues the lights through IssueLights when
 * they are stale or the scene's view has changed since they were last issued. IssueLights pushes
 * and pops the model-view matrix around the lights, so the caller's model-view is left as it was.
 */
#include "runtime/gfx3d/lights_fog.h"

#include <cmath>
#include <cstring>

#include "runtime/gfx2d/draw_state.h"
#include "runtime/gfx3d/debug_draw.h"
#include "runtime/gfx3d/renderer3d.h"
#include "runtime/gfx3d/scene_commands.h"
#include "runtime/gfx3d/scene_state.h"
#include "runtime/platform/gl_render.h"
#include "runtime/platform/gl_render3d.h"

namespace {

constexpr float kSpecular[4] = {1, 1, 1, 1};
constexpr int32_t kMarkerColour = 0x80C8FF;
constexpr int32_t kSpotLineColour = 0x6CAAE1;

// False for a vector too short to have a direction.
bool Normalise(float v[3]) {
    const double squared = double{v[0]} * v[0] + double{v[1]} * v[1] + double{v[2]} * v[2];
    // The negated comparison also rejects NaN. Lengths below about 3.2e-4 count as having no
    // direction, and the vector is left unchanged.
    if (!(squared > 1e-7) || !std::isfinite(squared)) return false;
    const double length = std::sqrt(squared);
    for (int i = 0; i < 3; ++i) v[i] = static_cast<float>(v[i] / length);
    return true;
}

// The GL takes light positions through the model-view matrix: the view alone,
// so that they are world coordinates.
void IssueLights(Virazuze3D& r3d) {
    const SceneState& scene = Scene();
    PlatformGLPushModelView();
    PlatformGLLoadModelView(scene.view.m);
    // Only lights whose lightMask bit is set are issued; a mask of 0x05 issues lights 0 and 2.
    for (int32_t n = 0; n < 8; ++n) {
        if ((r3d.lightMask >> n) & 1) PlatformGLLightOn(n, r3d.lights[n]);
    }
    PlatformGLPopModelView();
    // Remembering the view lets RefreshLights skip reissuing while the camera stays put.
    r3d.lightsView = scene.view;
    r3d.lightsCurrent = true;
}

}  // namespace

void SetLight(int32_t id, int32_t colour, float x, float y, float z, float dx, float dy, float dz, float cutoff) {
    Virazuze3D* r3d = Renderer3D();
    if (r3d == nullptr || !Enter3DMode()) return;
    if (!std::isfinite(cutoff)) return;
    if (id < 0) {
        // A cut-off below 0.00001 in size turns cel shading off but still sets celMode, and keeps
        // the earlier cel colour and position.
        r3d->celShading = std::fabs(cutoff) >= 0.00001f;
        if (r3d->celShading) {
            r3d->celColour = colour;
            r3d->celPosition[0] = x;
            r3d->celPosition[1] = y;
            r3d->celPosition[2] = z;
        }
        r3d->celMode = id == -1 ? 1 : (id == -3 ? 3 : 2);
    }
    // Negative ids also land on a light: -1 gives 7, -2 gives 6, -3 gives 5.
    const int32_t n = id & 7;
    if (cutoff == 0) {
        PlatformGLLightOff(n);
        r3d->lightMask = static_cast<uint8_t>(r3d->lightMask & ~(1u << n));
        // Lighting and colour material are switched off only when the last light's bit is cleared.
        if (r3d->lightMask == 0) {
            SetGLFlag(GLFlag::Lighting, false);
            SetGLFlag(GLFlag::ColorMaterial, false);
        }
        return;
    }
    // A negative cut-off counts by its size.
    cutoff = std::fabs(cutoff);
    GLLightSetup setup{};
    ColourValueToFloats(colour, 1, setup.diffuse);
    std::memcpy(setup.specular, kSpecular, sizeof kSpecular);
    float position[3] = {x, y, z};
    float direction[3] = {dx, dy, dz};
    // With all six values zero, the light shines along -z, and its GL position becomes (0, 0, 1,
    // 0).
    if (x == 0 && y == 0 && z == 0 && dx == 0 && dy == 0 && dz == 0) {
        cutoff = 180;
        direction[2] = -1;  // from +z
    }
    // When the direction is too short, it stays as given and the debug marker draws no spot line.
    const bool hasDirection = Normalise(direction);
    setup.spotDirection[0] = direction[0];
    setup.spotDirection[1] = direction[1];
    setup.spotDirection[2] = direction[2];
    if (cutoff == 180) {
        // The GL's position of a directional light points towards the light,
        // so a light shining along its direction sits at minus the direction.
        setup.spotCutoff = 180;
        for (int i = 0; i < 3; ++i) setup.position[i] = -direction[i];
        setup.position[3] = 0;
    } else {
        // Cut-offs between 90 and 180 become 180, a point light at the position; for example, 120
        // lights in every direction.
        setup.spotCutoff = cutoff > 90 ? 180 : cutoff;
        for (int i = 0; i < 3; ++i) setup.position[i] = position[i];
        setup.position[3] = 1;
    }
    r3d->lights[n] = setup;
    r3d->lightMask = static_cast<uint8_t>(r3d->lightMask | (1u << n));
    SetGLFlag(GLFlag::Lighting, true);
    TrackDiffuseColour();
    // Clearing lightsCurrent makes RefreshLights reissue every enabled light even when the view
    // has not moved.
    r3d->lightsCurrent = false;
    RefreshLights();

    // A directional light (w = 0) has no place to mark.
    if (Scene().debug3D && setup.position[3] != 0) {
        DrawLightMarker(position, setup.spotCutoff <= 90 && hasDirection ? direction : nullptr, kMarkerColour,
                        kSpotLineColour);
    }
}

void SetFog(int32_t colour, int32_t exponential, float startOrDensity, float end) {
    Virazuze3D* r3d = Renderer3D();
    if (r3d == nullptr || !Enter3DMode()) return;
    if (colour == -1) {
        if (r3d->fogEnabled) SetGLFlag(GLFlag::Fog, false);
        r3d->fogEnabled = false;
        return;
    }
    const SceneState& scene = Scene();
    float rgba[4];
    ColourValueToFloats(colour, 0, rgba);
    if (exponential != 0) {
        PlatformGLFogExponential(startOrDensity, rgba);
    } else if (startOrDensity == 0 && end == 0) {
        PlatformGLFogLinear(scene.nearPlane, scene.farPlane, rgba);
    } else {
        PlatformGLFogLinear(startOrDensity, end, rgba);
    }
    // fogEnabled mirrors the GL flag, so the flag is changed only when the state changes.
    if (!r3d->fogEnabled) SetGLFlag(GLFlag::Fog, true);
    r3d->fogEnabled = true;
}

void RefreshLights() {
    Virazuze3D* r3d = Renderer3D();
    if (r3d == nullptr || r3d->lightMask == 0) return;
    // The views are compared byte for byte, so a view that differs only in the sign of a zero
    // still reissues the lights.
    if (r3d->lightsCurrent && std::memcmp(&r3d->lightsView, &Scene().view, sizeof(Matrix4)) == 0) return;
    IssueLights(*r3d);
}
