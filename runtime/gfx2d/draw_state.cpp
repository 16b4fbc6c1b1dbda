#include "runtime/gfx2d/draw_state.h"

#include <algorithm>
#include <cmath>

#include "runtime/gfx2d/render_targets.h"
#include "runtime/gfx2d/texture_store.h"
#include "runtime/host/program_end.h"
#include "runtime/host/renderer.h"
#include "runtime/host/runtime_host.h"
#include "runtime/platform/gl_device.h"

namespace {

constexpr int kFlagCount = static_cast<int>(GLFlag::Count);

void Release2D() {
    RuntimeHost& host = Host();
    delete host.sprite2D;
    host.sprite2D = nullptr;
}

// Column-major 4 x 4 matrices, as GL takes them.
struct Matrix {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

Matrix Multiply(const Matrix& a, const Matrix& b) {
    Matrix product;
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += a.m[k * 4 + row] * b.m[column * 4 + k];
            product.m[column * 4 + row] = sum;
        }
    }
    return product;
}

// Pixels 0 .. width left to right and 0 .. height top to bottom.
Matrix Orthographic(float width, float height) {
    Matrix ortho;
    ortho.m[0] = 2 / width;
    ortho.m[5] = -2 / height;
    ortho.m[10] = -1;
    ortho.m[12] = -1;
    ortho.m[13] = 1;
    return ortho;
}

// Turns normalised device coordinates by the orientation: (x, y) goes to
// (y, -x), (-x, -y) or (-y, x) for one, two or three quarter turns.
Matrix Turn(int32_t orientation) {
    static const float kTurns[4][4] = {{1, 0, 0, 1}, {0, -1, 1, 0}, {-1, 0, 0, -1}, {0, 1, -1, 0}};
    const float* t = kTurns[orientation & 3];
    Matrix turn;
    turn.m[0] = t[0];
    turn.m[1] = t[1];
    turn.m[4] = t[2];
    turn.m[5] = t[3];
    return turn;
}

// The renderer's window size (the frame buffer's).
void FramebufferSize(int32_t& width, int32_t& height) {
    const OpenGLVirazuze* renderer = Renderer();
    width = renderer != nullptr ? renderer->window.width : 0;
    height = renderer != nullptr ? renderer->window.height : 0;
}

}  // namespace

Sprite2D& Start2D() {
    RuntimeHost& host = Host();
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
    if (draw != nullptr && draw->flags[index] == wanted) return;
    PlatformGLSetFlag(flag, on);
    if (draw != nullptr) draw->flags[index] = wanted;
}

void Reset2DState() {
    Sprite2D* draw = Draw2D();
    if (draw == nullptr || Renderer() == nullptr || Renderer()->window.window == nullptr) return;
    SetViewport(0, 0, 0, 0);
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
    BindSpriteTexture(-1);
    SetGLFlag(GLFlag::Blend, false);
    draw->alphaFactor = 1;
    RestoreWhite();
}

void SetTranslucency(double factor) {
    Sprite2D* draw = Draw2D();
    if (draw == nullptr) return;
    if (factor == 0 || std::isnan(factor)) {
        SetGLFlag(GLFlag::Blend, false);
        draw->alphaFactor = 1;
    } else {
        SetGLFlag(GLFlag::Blend, true);
        PlatformGLBlendMode(factor < 0 ? GLBlend::Normal : GLBlend::Additive);
        draw->alphaFactor = static_cast<float>(std::min(std::fabs(factor), 1.0));
    }
    RestoreWhite();
}

void SetAlphaCutoff(double threshold) {
    Sprite2D* draw = Draw2D();
    if (draw == nullptr) return;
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
    if (draw != nullptr) draw->spriteFiltering = on != 0;
}

void RestoreWhite() {
    const Sprite2D* draw = Draw2D();
    PlatformGLColour(1, 1, 1, draw != nullptr ? draw->alphaFactor : 1);
}

void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
    Sprite2D* draw = Draw2D();
    if (draw == nullptr || Renderer() == nullptr || Renderer()->window.window == nullptr) return;
    if (width <= 0 || height <= 0) {
        x = y = 0;
        ScreenSize(width, height);
    }
    draw->viewX = x;
    draw->viewY = y;
    draw->viewWidth = width;
    draw->viewHeight = height;
    const Matrix identity;
    PlatformGLLoadModelView(identity.m);
    const int32_t target = ActiveTargetSlot();
    if (target >= 0) {
        const TextureRecord& record = Textures()->records[target];
        PlatformGLViewport(x, record.height - height - y, width, height);
        const Matrix projection = Orthographic(static_cast<float>(width), static_cast<float>(height));
        std::copy(projection.m, projection.m + 16, draw->projection);
        PlatformGLLoadProjection(projection.m);
        return;
    }
    int32_t fx = x, fy = y, fw = width, fh = height;
    ScreenRectToFramebuffer(fx, fy, fw, fh);
    int32_t screenWidth = 0, screenHeight = 0;
    FramebufferSize(screenWidth, screenHeight);
    PlatformGLViewport(fx, screenHeight - fh - fy, fw, fh);
    const Matrix projection =
        Multiply(Turn(draw->orientation), Orthographic(static_cast<float>(width), static_cast<float>(height)));
    std::copy(projection.m, projection.m + 16, draw->projection);
    PlatformGLLoadProjection(projection.m);
}

void ShiftProjection(float dx, float dy) {
    const Sprite2D* draw = Draw2D();
    if (draw == nullptr) return;
    Matrix projection;
    std::copy(draw->projection, draw->projection + 16, projection.m);
    Matrix shift;
    shift.m[12] = dx;
    shift.m[13] = dy;
    PlatformGLLoadProjection(Multiply(projection, shift).m);
}

void BindSpriteTexture(int32_t slot, bool mipmapped) {
    Sprite2D* draw = Draw2D();
    const TextureStore* store = Textures();
    if (draw != nullptr) draw->currentTexture = slot;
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
        draw->boundFilter = -1;
        draw->boundRepeat = -1;
    }
    SetSpriteTextureRepeat(true);
}

void SetSpriteTextureFilter(GLFilter filter) {
    Sprite2D* draw = Draw2D();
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
    draw->orientation = std::clamp(turns, 0, 3);
    SetViewport(0, 0, 0, 0);
}

void ScreenSize(int32_t& width, int32_t& height) {
    const int32_t target = ActiveTargetSlot();
    if (target >= 0) {
        const TextureRecord& record = Textures()->records[target];
        width = record.width;
        height = record.height;
        return;
    }
    FramebufferSize(width, height);
    const Sprite2D* draw = Draw2D();
    if (draw != nullptr && (draw->orientation & 1) != 0) std::swap(width, height);
}

void ViewportQuery(int32_t& x, int32_t& y, int32_t& width, int32_t& height) {
    const Sprite2D* draw = Draw2D();
    x = draw != nullptr ? draw->viewX : 0;
    y = draw != nullptr ? draw->viewY : 0;
    width = draw != nullptr ? draw->viewWidth : 0;
    height = draw != nullptr ? draw->viewHeight : 0;
}

void ScreenRectToFramebuffer(int32_t& x, int32_t& y, int32_t& width, int32_t& height) {
    // Negative sizes count from the other edge, as for rectangles.
    if (width < 0) {
        x += width + 1;
        width = -width;
    }
    if (height < 0) {
        y += height + 1;
        height = -height;
    }
    const Sprite2D* draw = Draw2D();
    const int32_t orientation = draw != nullptr ? draw->orientation : 0;
    if (orientation == 0 || ActiveTargetSlot() >= 0) return;
    int32_t screenWidth = 0, screenHeight = 0;
    FramebufferSize(screenWidth, screenHeight);
    const int32_t lx = x, ly = y, lw = width, lh = height;
    switch (orientation) {
        case 1: x = screenWidth - ly - lh, y = lx, width = lh, height = lw; break;
        case 2: x = screenWidth - lx - lw, y = screenHeight - ly - lh; break;
        default: x = ly, y = screenHeight - lx - lw, width = lh, height = lw; break;
    }
}

void PrimitiveColour(int32_t colour, uint8_t rgba[4]) {
    const auto bits = static_cast<uint32_t>(colour);
    rgba[0] = static_cast<uint8_t>(bits & 0xFF);
    rgba[1] = static_cast<uint8_t>((bits >> 8) & 0xFF);
    rgba[2] = static_cast<uint8_t>((bits >> 16) & 0xFF);
    const TextureStore* store = Textures();
    const Sprite2D* draw = Draw2D();
    const float factor = draw != nullptr ? draw->alphaFactor : 1;
    rgba[3] = store != nullptr && colour == store->spriteKey ? 0 : static_cast<uint8_t>(factor * 255);
}
