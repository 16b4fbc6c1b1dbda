/*
 * Keeps one process-wide 2D drawing object on the host and mirrors the GL state it last set, so
 * repeated requests skip redundant GL calls. Start2D must run before the rest act; without the
 * object most functions return at once, and SetGLFlag, the texture setters and RestoreWhite still
 * call GL uncached. SetViewport computes the viewport from ScreenSize and ViewportInFramebuffer,
 * then stores the projection that ShiftProjection later reuses. BindSpriteTexture runs first for
 * sprite drawing and calls Leave3DMode, which rebuilds the 2D state after 3D drawing.
 */
#include "runtime/gfx2d/draw_state.h"

#include <algorithm>
#include <cmath>

#include "runtime/gfx2d/render_targets.h"
#include "runtime/gfx2d/texture_store.h"
#include "runtime/gfx3d/scene_math.h"
#include "runtime/host/program_end.h"
#include "runtime/host/renderer.h"
#include "runtime/host/runtime_host.h"
#include "runtime/platform/gl_device.h"
#include "runtime/platform/gl_render3d.h"

namespace {

// Size of the flag cache, so Reset2DState can mark every entry unknown.
constexpr int kFlagCount = static_cast<int>(GLFlag::Count);

// The end step registered by Start2D: deletes the object and clears the pointer, so Draw2D returns
// null afterwards.
void Release2D() {
    RuntimeHost& host = Host();
    delete host.sprite2D;
    host.sprite2D = nullptr;
}

// Pixels 0 .. width left to right and 0 .. height top to bottom.
Matrix4 Orthographic(float width, float height) {
    // Example for width 640: x 0 maps to -1 and x 640 to 2/640·640 − 1 = 1. For height 480, y 0
    // maps to +1 and y 480 to −1, which flips y so rows grow downward.
    Matrix4 ortho = IdentityMatrix();
    ortho.m[0] = 2 / width;
    ortho.m[5] = -2 / height;
    ortho.m[10] = -1;
    ortho.m[12] = -1;
    ortho.m[13] = 1;
    return ortho;
}

// The renderer's window size (the frame buffer's).
void FramebufferSize(int32_t& width, int32_t& height) {
    // Both sizes are 0 when there is no renderer.
    const OpenGLVirazuze* renderer = Renderer();
    width = renderer != nullptr ? renderer->window.width : 0;
    height = renderer != nullptr ? renderer->window.height : 0;
}

}  // namespace

Sprite2D& Start2D() {
    RuntimeHost& host = Host();
    // Creates the object only once, so the end step is also registered only once.
    if (host.sprite2D == nullptr) {
        host.sprite2D = new Sprite2D();
        SetEndStep(EndStep::Sprite2D, Release2D);
    }
    return *host.sprite2D;
}

Sprite2D* Draw2D() { return Host().sprite2D; }

void SetGLFlag(GLFlag flag, bool on) {
    Sprite2D* draw = Draw2D();
    const int index = static_cast<int>(flag);
    const int8_t wanted = on ? 1 : 0;
    // A cached −1 never equals 0 or 1, so an unknown flag always reaches GL. With no drawing
    // object every call reaches GL.
    if (draw != nullptr && draw->flags[index] == wanted) return;
    PlatformGLSetFlag(flag, on);
    if (draw != nullptr) draw->flags[index] = wanted;
}

void Reset2DState() {
    Sprite2D* draw = Draw2D();
    // Needs a live window, because the steps below call GL directly.
    if (draw == nullptr || Renderer() == nullptr || Renderer()->window.window == nullptr) return;
    // Covers the whole screen first, before the flags are marked unknown.
    SetViewport(0, 0, 0, 0);
    // Marks every cached flag unknown, so each SetGLFlag below reaches GL however the cache stood.
    for (int i = 0; i < kFlagCount; ++i) draw->flags[i] = -1;
    for (GLFlag off : {GLFlag::DepthTest, GLFlag::CullFace, GLFlag::Fog, GLFlag::LineSmooth, GLFlag::PointSmooth,
                       GLFlag::StencilTest, GLFlag::Normalize, GLFlag::Lighting, GLFlag::ColorMaterial, GLFlag::Dither,
                       GLFlag::PolygonSmooth, GLFlag::PolygonOffsetPoint, GLFlag::AutoNormal}) {
        SetGLFlag(off, false);
    }
    PlatformGLDefaultHints();
    SetGLFlag(GLFlag::AlphaTest, true);
    draw->alphaCutoff = 0.05f;
    PlatformGLAlphaReference(draw->alphaCutoff);
    PlatformGLSmoothShading(false);
    draw->spriteFiltering = true;
    // Turns texturing off. When the GL lacks multitexture it turns ColorMaterial back on, after
    // the loop above switched it off.
    BindSpriteTexture(-1);
    SetGLFlag(GLFlag::Blend, false);
    draw->alphaFactor = 1;
    RestoreWhite();
}

void SetTranslucency(double factor) {
    Sprite2D* draw = Draw2D();
    if (draw == nullptr) return;
    // NaN counts as 0 and disables blending, like an explicit 0.
    if (factor == 0 || std::isnan(factor)) {
        SetGLFlag(GLFlag::Blend, false);
        draw->alphaFactor = 1;
    } else {
        SetGLFlag(GLFlag::Blend, true);
        // Example: −0.5 gives normal blending with alpha 0.5. 3 gives additive blending with alpha
        // min(3, 1) = 1.
        PlatformGLBlendMode(factor < 0 ? GLBlend::Normal : GLBlend::Additive);
        draw->alphaFactor = static_cast<float>(std::min(std::fabs(factor), 1.0));
    }
    RestoreWhite();
}

void SetAlphaCutoff(double threshold) {
    Sprite2D* draw = Draw2D();
    if (draw == nullptr) return;
    // Written as !(x < 1), so NaN also disables the test. The stored cut-off stays as it was.
    if (!(threshold < 1)) {
        SetGLFlag(GLFlag::AlphaTest, false);
        return;
    }
    SetGLFlag(GLFlag::AlphaTest, true);
    draw->alphaCutoff = static_cast<float>(threshold);
    PlatformGLAlphaReference(draw->alphaCutoff);
}

void SetSpriteFiltering(int32_t on) {
    Sprite2D* draw = Draw2D();
    // Only records the choice; this file sends nothing to GL for it.
    if (draw != nullptr) draw->spriteFiltering = on != 0;
}

void RestoreWhite() {
    const Sprite2D* draw = Draw2D();
    PlatformGLColour(1, 1, 1, draw != nullptr ? draw->alphaFactor : 1);
}

void ViewportInFramebuffer(int32_t rect[4], int32_t& framebufferHeight, int32_t& orientation) {
    const Sprite2D* draw = Draw2D();
    // All outputs start at 0, so callers get zeros when there is no object or renderer.
    rect[0] = rect[1] = rect[2] = rect[3] = 0;
    framebufferHeight = 0;
    orientation = 0;
    if (draw == nullptr || Renderer() == nullptr) return;
    const int32_t target = ActiveTargetSlot();
    // An off-screen target takes the viewport unturned and flips y against its own height.
    // Example: height 256, viewY 10, viewHeight 100 gives rect y = 256 − 100 − 10 = 146.
    if (target >= 0) {
        framebufferHeight = Textures()->records[target].height;
        rect[0] = draw->viewX;
        rect[1] = framebufferHeight - draw->viewHeight - draw->viewY;
        rect[2] = draw->viewWidth;
        rect[3] = draw->viewHeight;
        return;
    }
    int32_t fx = draw->viewX, fy = draw->viewY, fw = draw->viewWidth, fh = draw->viewHeight;
    // The screen path first turns the rectangle by the orientation, then flips y against the frame
    // buffer's height.
    ScreenRectToFramebuffer(fx, fy, fw, fh);
    int32_t screenWidth = 0;
    FramebufferSize(screenWidth, framebufferHeight);
    rect[0] = fx;
    rect[1] = framebufferHeight - fh - fy;
    rect[2] = fw;
    rect[3] = fh;
    orientation = draw->orientation;
}

void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
    Sprite2D* draw = Draw2D();
    if (draw == nullptr || Renderer() == nullptr || Renderer()->window.window == nullptr) return;
    // Any size of 0 or less becomes the whole screen as drawing sees it, which is swapped for
    // orientations 1 and 3.
    if (width <= 0 || height <= 0) {
        x = y = 0;
        ScreenSize(width, height);
    }
    draw->viewX = x;
    draw->viewY = y;
    draw->viewWidth = width;
    draw->viewHeight = height;
    // Model-view goes back to identity, so every draw starts from plain pixel coordinates.
    PlatformGLLoadModelView(IdentityMatrix().m);
    int32_t rect[4], framebufferHeight = 0, orientation = 0;
    ViewportInFramebuffer(rect, framebufferHeight, orientation);
    PlatformGLViewport(rect[0], rect[1], rect[2], rect[3]);
    // The orthographic part uses the drawing-space size, and the OrientationMatrix of the
    // orientation is multiplied onto it. The stored copy lets ShiftProjection and later calls
    // build on it.
    const Matrix4 projection = MultiplyMatrix(
        OrientationMatrix(orientation), Orthographic(static_cast<float>(width), static_cast<float>(height)));
    std::copy(projection.m, projection.m + 16, draw->projection);
    PlatformGLLoadProjection(projection.m);
}

void ShiftProjection(float dx, float dy) {
    const Sprite2D* draw = Draw2D();
    if (draw == nullptr) return;
    Matrix4 projection;
    // Works from the stored projection and never changes it, so a shift of 0, 0 restores the plain
    // one.
    std::copy(draw->projection, draw->projection + 16, projection.m);
    PlatformGLLoadProjection(MultiplyMatrix(projection, TranslationMatrix(dx, dy, 0)).m);
}

void BindSpriteTexture(int32_t slot, bool mipmapped) {
    Sprite2D* draw = Draw2D();
    const TextureStore* store = Textures();
    // Sprite drawing passes through here, so any 3D state is undone before texturing changes.
    if (draw != nullptr && draw->mode3D) Leave3DMode();
    if (draw != nullptr) draw->currentTexture = slot;
    // A negative slot, a slot of kSlotCount or more, or no texture store all mean no texture.
    if (slot < 0 || store == nullptr || slot >= kSlotCount) {
        PlatformGLUseFirstTextureUnit();
        SetGLFlag(GLFlag::Texture2D, false);
        const OpenGLVirazuze* renderer = Renderer();
        if (renderer != nullptr && !renderer->gl.multitexture) SetGLFlag(GLFlag::ColorMaterial, true);
        if (draw != nullptr) draw->boundName = 0;
        return;
    }
    const TextureRecord& record = store->records[slot];
    const uint32_t name = mipmapped ? record.mipTexture : record.texture;
    // Cache hit: the same non-zero name is bound and texturing is known on, so only the wrap mode
    // is checked.
    if (draw != nullptr && name != 0 && draw->boundName == name &&
        draw->flags[static_cast<int>(GLFlag::Texture2D)] == 1) {
        SetSpriteTextureRepeat(true);
        return;  // bound already
    }
    PlatformGLUseFirstTextureUnit();
    PlatformGLBindTexture(name);
    SetGLFlag(GLFlag::Texture2D, true);
    if (draw != nullptr) {
        draw->boundName = name;
        // Filter and wrap mode become unknown on a new binding, so the setters below reach GL for
        // this texture.
        draw->boundFilter = -1;
        draw->boundRepeat = -1;
    }
    SetSpriteTextureRepeat(true);
}

void ForgetBoundTexture() {
    Sprite2D* draw = Draw2D();
    if (draw == nullptr) return;
    draw->currentTexture = -1;
    draw->boundName = 0;
    // Texturing becomes unknown too, so the next bind sets it in GL even when the name matches.
    draw->flags[static_cast<int>(GLFlag::Texture2D)] = -1;
}

void Leave3DMode() {
    Sprite2D* draw = Draw2D();
    if (draw == nullptr || !draw->mode3D) return;
    // Cleared before the window check, so without a window the mode still ends, with nothing sent
    // to GL.
    draw->mode3D = false;
    if (Renderer() == nullptr || Renderer()->window.window == nullptr) return;
    for (GLFlag off : {GLFlag::DepthTest, GLFlag::CullFace, GLFlag::Fog, GLFlag::Lighting, GLFlag::Normalize,
                       GLFlag::LineSmooth, GLFlag::ColorMaterial}) {
        SetGLFlag(off, false);
    }
    PlatformGLLeave3D();
    PlatformGLDefaultHints();
    PlatformGLSmoothShading(false);
    // 3D drawing may have bound its own textures, so the sprite texture cache can no longer be
    // trusted.
    ForgetBoundTexture();
    // Reloads the identity model-view, the GL viewport and the projection for the stored
    // rectangle.
    SetViewport(draw->viewX, draw->viewY, draw->viewWidth, draw->viewHeight);
    RestoreWhite();
}

void SetSpriteTextureFilter(GLFilter filter) {
    Sprite2D* draw = Draw2D();
    // Skips GL only when a known texture already has this filter; with boundName 0 it always calls
    // GL.
    if (draw != nullptr && draw->boundName != 0 && draw->boundFilter == static_cast<int8_t>(filter)) return;
    PlatformGLTextureFilter(filter, filter);
    if (draw != nullptr) draw->boundFilter = static_cast<int8_t>(filter);
}

void SetSpriteTextureRepeat(bool repeat) {
    Sprite2D* draw = Draw2D();
    if (draw != nullptr && draw->boundName != 0 && draw->boundRepeat == (repeat ? 1 : 0)) return;
    PlatformGLTextureRepeat(repeat);
    if (draw != nullptr) draw->boundRepeat = repeat ? 1 : 0;
}

void SetOrientation(int32_t turns) {
    Sprite2D* draw = Draw2D();
    if (draw == nullptr) return;
    // Example: 5 becomes 3 and −1 becomes 0. The viewport then resets to the whole, possibly
    // turned, screen.
    draw->orientation = std::clamp(turns, 0, 3);
    SetViewport(0, 0, 0, 0);
}

void ScreenSize(int32_t& width, int32_t& height) {
    const int32_t target = ActiveTargetSlot();
    // An active target's size is used as is, never swapped.
    if (target >= 0) {
        const TextureRecord& record = Textures()->records[target];
        width = record.width;
        height = record.height;
        return;
    }
    FramebufferSize(width, height);
    const Sprite2D* draw = Draw2D();
    // Example: a 640×480 frame buffer gives 480×640 at orientation 1 or 3.
    if (draw != nullptr && (draw->orientation & 1) != 0) std::swap(width, height);
}

void ViewportQuery(int32_t& x, int32_t& y, int32_t& width, int32_t& height) {
    const Sprite2D* draw = Draw2D();
    // Zeros without a drawing object.
    x = draw != nullptr ? draw->viewX : 0;
    y = draw != nullptr ? draw->viewY : 0;
    width = draw != nullptr ? draw->viewWidth : 0;
    height = draw != nullptr ? draw->viewHeight : 0;
}

void ScreenRectToFramebuffer(int32_t& x, int32_t& y, int32_t& width, int32_t& height) {
    // Negative sizes count from the other edge, as for rectangles.
    if (width < 0) {
        // Example: x 10 with width −4 becomes x 7, width 4, which covers columns 7 to 10.
        x += width + 1;
        width = -width;
    }
    if (height < 0) {
        y += height + 1;
        height = -height;
    }
    const Sprite2D* draw = Draw2D();
    const int32_t orientation = draw != nullptr ? draw->orientation : 0;
    // Off-screen targets are never turned.
    if (orientation == 0 || ActiveTargetSlot() >= 0) return;
    int32_t screenWidth = 0, screenHeight = 0;
    FramebufferSize(screenWidth, screenHeight);
    const int32_t lx = x, ly = y, lw = width, lh = height;
    switch (orientation) {
        // Example for a 480-wide frame buffer: (10, 20, 30, 40) becomes x 480 − 20 − 40 = 420, y
        // 10, width 40, height 30.
        case 1: x = screenWidth - ly - lh, y = lx, width = lh, height = lw; break;
        case 2: x = screenWidth - lx - lw, y = screenHeight - ly - lh; break;
        default: x = ly, y = screenHeight - lx - lw, width = lh, height = lw; break;
    }
}

void PrimitiveColour(int32_t colour, uint8_t rgba[4]) {
    // Example: 0x00FF8000 gives R 0, G 0x80, B 0xFF.
    const auto bits = static_cast<uint32_t>(colour);
    rgba[0] = static_cast<uint8_t>(bits & 0xFF);
    rgba[1] = static_cast<uint8_t>((bits >> 8) & 0xFF);
    rgba[2] = static_cast<uint8_t>((bits >> 16) & 0xFF);
    const TextureStore* store = Textures();
    const Sprite2D* draw = Draw2D();
    const float factor = draw != nullptr ? draw->alphaFactor : 1;
    // The key test compares the whole int32 with the store's key. Other colours get the alpha
    // factor truncated: 0.5 gives 127.
    rgba[3] = store != nullptr && colour == store->spriteKey ? 0 : static_cast<uint8_t>(factor * 255);
}
