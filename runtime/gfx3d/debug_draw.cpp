/*
 * Draws debug lines and points in the 3D view through the platform's line call. Each function
 * first calls Enter3DMode and draws nothing when it fails. Each then holds a PlainLines for the
 * rest of its body. Its constructor turns off lighting, colour material and both texture units and
 * loads a model-view matrix. Its destructor pops that matrix and turns lighting back on, so the
 * state is restored on an early return too.
 */
#include "runtime/gfx3d/debug_draw.h"

#include "runtime/gfx2d/draw_state.h"
#include "runtime/gfx3d/renderer3d.h"
#include "runtime/gfx3d/scene_commands.h"
#include "runtime/gfx3d/scene_state.h"
#include "runtime/platform/gl_render.h"
#include "runtime/platform/gl_render3d.h"

namespace {

constexpr float kAxisLength = 20;
constexpr float kArrowLength = 3;
constexpr float kArrowWidth = 1.5f;

// Lighting, fog and textures stay out of debug lines; what was on comes back.
struct PlainLines {
    bool lighting = false;
    explicit PlainLines(const Matrix4& modelView) {
        const Virazuze3D* r3d = Renderer3D();
        // Lighting is judged from the renderer's light mask, not read from GL, and only that flag
        // is put back.
        lighting = r3d != nullptr && r3d->lightMask != 0;
        SetGLFlag(GLFlag::Lighting, false);
        SetGLFlag(GLFlag::ColorMaterial, false);
        PlatformGLBindTextureOn(0, 0, false);
        PlatformGLBindTextureOn(1, 0, false);
        ForgetBoundTexture();
        PlatformGLPushModelView();
        PlatformGLLoadModelView(modelView.m);
    }
    ~PlainLines() {
        PlatformGLPopModelView();
        // Width and size go back to 1, not to what they were before.
        PlatformGLLineWidth(1);
        PlatformGLPointSize(1);
        SetGLFlag(GLFlag::Lighting, lighting);
        if (lighting) TrackDiffuseColour();
        RestoreWhite();
    }
    PlainLines(const PlainLines&) = delete;
    PlainLines& operator=(const PlainLines&) = delete;
};

}  // namespace

void DrawAxes(float x, float y, float z) {
    if (!Enter3DMode()) return;
    PlainLines plain(CurrentModelView());
    SetGLFlag(GLFlag::LineSmooth, true);
    // 0x00BBGGRR values: red for x, green for y, blue for z.
    static const int32_t kColours[3] = {0x0000FF, 0x00FF00, 0xFF0000};
    for (int axis = 0; axis < 3; ++axis) {
        // The axis, then two strokes of the arrow head in the plane of the next axis.
        const int side = (axis + 1) % 3;
        float points[6][3];
        // Six points make three segments: 0–1 the axis, 2–3 and 4–5 the head. For x from the
        // origin they are (0,0,0)–(20,0,0), (20,0,0)–(17,1.5,0) and (20,0,0)–(17,-1.5,0).
        for (auto& point : points) point[0] = x, point[1] = y, point[2] = z;
        points[1][axis] += kAxisLength;
        points[2][axis] += kAxisLength;
        points[3][axis] += kAxisLength - kArrowLength;
        points[3][side] += kArrowWidth;
        points[4][axis] += kAxisLength;
        points[5][axis] += kAxisLength - kArrowLength;
        points[5][side] -= kArrowWidth;
        float colour[4];
        ColourValueToFloats(kColours[axis], 1, colour);
        PlatformGLDrawLines3D(GLLines::Lines, &points[0][0], 6, colour);
    }
    // Line smoothing ends off, whatever it was before.
    SetGLFlag(GLFlag::LineSmooth, false);
}

void DrawLightMarker(const float position[3], const float* direction, int32_t markerColour, int32_t lineColour) {
    if (!Enter3DMode()) return;
    // World coordinates: the scene's view matrix alone, unlike DrawAxes, which uses the current
    // model-view.
    PlainLines plain(Scene().view);
    float colour[4];
    ColourValueToFloats(markerColour, 1, colour);
    PlatformGLPointSize(40);
    PlatformGLDrawLines3D(GLLines::Points, position, 1, colour);
    if (direction == nullptr) return;
    // The direction is not normalised, so the line is 500 times its length long.
    const float line[6] = {position[0], position[1], position[2], position[0] + 500 * direction[0],
                           position[1] + 500 * direction[1], position[2] + 500 * direction[2]};
    ColourValueToFloats(lineColour, 1, colour);
    PlatformGLLineWidth(3);
    PlatformGLDrawLines3D(GLLines::Lines, line, 2, colour);
}

void DrawWorldLines(const float* points, int32_t count, bool strip, int32_t colour, float width) {
    if (!Enter3DMode()) return;
    PlainLines plain(Scene().view);
    float rgba[4];
    ColourValueToFloats(colour, 1, rgba);
    PlatformGLLineWidth(width);
    // count is in points of three floats; with strip false, each pair is one segment.
    PlatformGLDrawLines3D(strip ? GLLines::Strip : GLLines::Lines, points, count, rgba);
}
