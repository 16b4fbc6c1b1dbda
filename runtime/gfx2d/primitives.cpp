/*
 * Draws 2D primitives and vertex batches through the platform's GL calls, using the shared draw
 * state and texture store. Single primitives (points, lines, rectangles) are wrapped by
 * BeginPrimitive and EndPrimitive. These bind no texture, set a flat colour and shift the
 * projection half onto pixel centres, then undo the shift and restore white. A batch is built in
 * order: PolyBegin clears it and binds a texture, PolyVertex and PolyJoin append vertices, and
 * PolyEnd draws whatever has been collected. ReadScreenPixel converts a screen position into
 * framebuffer rows and reads one pixel back.
 */
#include "runtime/gfx2d/primitives.h"

#include "runtime/gfx2d/draw_state.h"
#include "runtime/gfx2d/render_targets.h"
#include "runtime/gfx2d/texture_store.h"
#include "runtime/host/renderer.h"

namespace {

// Whole coordinates hit pixel centres.
constexpr float kPixelShift = 0.375f;

// Mode 0 gives a fan, 1 gives separate triangles, and every other value gives a strip. PolyEnd
// refuses modes outside 0..2 before this is reached.
GLPrimitive BatchPrimitive(int32_t mode) {
    switch (mode) {
        case 0: return GLPrimitive::TriangleFan;
        case 1: return GLPrimitive::Triangles;
        default: return GLPrimitive::TriangleStrip;
    }
}

// Every drawing entry point checks this first: there must be draw state, a renderer and an open
// window.
bool Drawable() {
    const OpenGLVirazuze* renderer = Renderer();
    return Draw2D() != nullptr && renderer != nullptr && renderer->window.window != nullptr;
}

// Untextured, in the primitive's colour, shifted onto pixel centres.
void BeginPrimitive(int32_t colour) {
    // PrimitiveColour converts the packed colour into four bytes, which are then scaled to the
    // 0..1 range that the GL colour call takes.
    uint8_t rgba[4];
    PrimitiveColour(colour, rgba);
    BindSpriteTexture(-1);
    PlatformGLColour(rgba[0] / 255.0f, rgba[1] / 255.0f, rgba[2] / 255.0f, rgba[3] / 255.0f);
    ShiftProjection(kPixelShift, kPixelShift);
}

// The shift must be undone so that sprites drawn afterwards are not offset. RestoreWhite puts the
// current colour back to white.
void EndPrimitive() {
    ShiftProjection(0, 0);
    RestoreWhite();
}

GLVertex2D At(float x, float y) { return GLVertex2D{x, y, 0, 0, 0, 0, 0, 0}; }

}  // namespace

void DrawQuad(const float corners[4][4]) {
    // Repeat is turned off so that corner texture coordinates are clamped at the texture's edges.
    SetSpriteTextureRepeat(false);
    GLVertex2D vertices[4];
    for (int i = 0; i < 4; ++i) vertices[i] = GLVertex2D{corners[i][0], corners[i][1], corners[i][2], corners[i][3], 0, 0, 0, 0};
    PlatformGLDraw(GLPrimitive::TriangleFan, vertices, 4, true, false);
}

void PolyBegin(int32_t slot, int32_t mode) {
    Sprite2D* draw = Draw2D();
    // An invalid slot returns before the batch is touched, so the previous batch's vertices
    // remain.
    if (!Drawable() || (slot >= 0 && !CheckSlot(slot))) return;
    PolyBatch& batch = draw->batch;
    BindSpriteTexture(slot);
    batch.vertices.clear();
    batch.coloursUsed = false;
    batch.joinPending = false;
    batch.mode = mode;
    batch.textured = slot >= 0;
    if (batch.textured) {
        const TextureRecord& record = Textures()->records[slot];
        // Texel positions are divided by the texture's stored size to give s and t; for example,
        // texelX 32 on a texture 128 wide gives s = 0.25. A zero size gives an inverse of 0 rather
        // than a division by zero.
        batch.inverseWidth = record.texWidth > 0 ? 1.0f / record.texWidth : 0;
        batch.inverseHeight = record.texHeight > 0 ? 1.0f / record.texHeight : 0;
        batch.imageHeight = record.height;
    }
}

void PolyVertex(double x, double y, double texelX, double texelY, int32_t colour) {
    Sprite2D* draw = Draw2D();
    if (draw == nullptr) return;
    PolyBatch& batch = draw->batch;
    GLVertex2D vertex = At(static_cast<float>(x), static_cast<float>(y));
    if (batch.textured) {
        vertex.s = static_cast<float>(texelX) * batch.inverseWidth;
        // t is measured from the image's bottom. With imageHeight 64 and texHeight 64, texelY 0
        // gives t = 1 and texelY 64 gives t = 0.
        vertex.t = (batch.imageHeight - static_cast<float>(texelY)) * batch.inverseHeight;
    }
    const auto bits = static_cast<uint32_t>(colour);
    vertex.red = static_cast<uint8_t>(bits & 0xFF);
    vertex.green = static_cast<uint8_t>((bits >> 8) & 0xFF);
    vertex.blue = static_cast<uint8_t>((bits >> 16) & 0xFF);
    // Pure white 0xFFFFFF does not mark the batch as coloured, so an all-white batch skips the
    // dither and smooth shading setup in PolyEnd.
    if (colour != 0xFFFFFF) batch.coloursUsed = true;
    const TextureStore* store = Textures();
    // The sprite key colour gets alpha 0. Any other colour uses the alpha factor, giving exactly
    // 255 at factor 1.
    if (store != nullptr && colour == store->spriteKey) {
        vertex.alpha = 0;
    } else {
        vertex.alpha = draw->alphaFactor == 1 ? 255 : static_cast<uint8_t>(draw->alphaFactor * 255);
    }
    batch.vertices.push_back(vertex);
    // After a PolyJoin the first new vertex is added twice. Together with the repeated last
    // vertex, this produces zero-area triangles that link the two strips.
    if (batch.joinPending) {
        batch.vertices.push_back(vertex);
        batch.joinPending = false;
    }
}

void PolyJoin() {
    Sprite2D* draw = Draw2D();
    // Nothing happens on an empty batch or while a join is already pending, so two calls in a row
    // add only one duplicate vertex.
    if (draw == nullptr || draw->batch.vertices.empty() || draw->batch.joinPending) return;
    draw->batch.vertices.push_back(draw->batch.vertices.back());
    draw->batch.joinPending = true;
}

void PolyEnd() {
    Sprite2D* draw = Draw2D();
    if (!Drawable() || draw->batch.mode < 0 || draw->batch.mode > 2) return;
    const PolyBatch& batch = draw->batch;
    // A batch also counts as coloured when the alpha factor is not 1, since every vertex then
    // carries a reduced alpha.
    const bool coloured = batch.coloursUsed || draw->alphaFactor != 1;
    if (coloured) {
        SetGLFlag(GLFlag::Dither, true);
        PlatformGLSmoothShading(true);
    }
    if (batch.textured) SetSpriteTextureFilter(draw->spriteFiltering ? GLFilter::Linear : GLFilter::Nearest);
    // The batch is not cleared after drawing, so PolyEnd can draw it again until the next
    // PolyBegin.
    PlatformGLDraw(BatchPrimitive(batch.mode), batch.vertices.data(), static_cast<int32_t>(batch.vertices.size()),
                   batch.textured, coloured);
    // Colour and shading are reset only when vertex colours were used. Dither and smooth shading
    // turned on only because of the alpha factor stay on.
    if (batch.coloursUsed) {
        RestoreWhite();
        PlatformGLSmoothShading(false);
        SetGLFlag(GLFlag::Dither, false);
    }
}

void DrawPoint(int32_t x, int32_t y, int32_t colour) {
    if (!Drawable()) return;
    BeginPrimitive(colour);
    const GLVertex2D point = At(static_cast<float>(x), static_cast<float>(y));
    PlatformGLDraw(GLPrimitive::Points, &point, 1, false, false);
    EndPrimitive();
}

void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour) {
    if (!Drawable()) return;
    BeginPrimitive(colour);
    const GLVertex2D line[2] = {At(static_cast<float>(x1), static_cast<float>(y1)),
                                At(static_cast<float>(x2), static_cast<float>(y2))};
    PlatformGLDraw(GLPrimitive::Lines, line, 2, false, false);
    PlatformGLDraw(GLPrimitive::Points, &line[1], 1, false, false);  // the end pixel too
    EndPrimitive();
}

void DrawFilledRect(int32_t x, int32_t y, int32_t width, int32_t height, int32_t colour) {
    if (!Drawable()) return;
    // Negative sizes are flipped so the rectangle still ends at the given point; for example,
    // height -3 at y 10 becomes y 8 with height 3, covering rows 8 to 10.
    if (width < 0) {
        x += width + 1;
        width = -width;
    }
    if (height < 0) {
        y += height + 1;
        height = -height;
    }
    // The key colour writes alpha 0, which the alpha test would drop: the test
    // is off for this rectangle only (left off, later keyed sprites would show
    // their key colour).
    const TextureStore* store = Textures();
    const bool keyed = store != nullptr && colour == store->spriteKey;
    // The current alpha-test setting is saved, so the flag is turned back on only if it was on
    // before this call.
    const int8_t alphaTest = Draw2D()->flags[static_cast<int>(GLFlag::AlphaTest)];
    if (keyed) SetGLFlag(GLFlag::AlphaTest, false);
    BeginPrimitive(colour);
    const auto left = static_cast<float>(x), top = static_cast<float>(y);
    const auto right = static_cast<float>(x + width), bottom = static_cast<float>(y + height);
    const float corners[4][4] = {{left, top, 0, 0}, {right, top, 0, 0}, {right, bottom, 0, 0}, {left, bottom, 0, 0}};
    DrawQuad(corners);
    EndPrimitive();
    if (keyed && alphaTest == 1) SetGLFlag(GLFlag::AlphaTest, true);
}

int32_t ReadScreenPixel(int32_t x, int32_t y) {
    const OpenGLVirazuze* renderer = Renderer();
    if (!Drawable()) return 0;
    int32_t width = 1, height = 1;
    // The one-pixel rectangle is converted into framebuffer coordinates in place before reading.
    ScreenRectToFramebuffer(x, y, width, height);
    const int32_t target = ActiveTargetSlot();
    // An active off-screen target supplies its own height; otherwise the window's height is used.
    const int32_t framebufferHeight = target >= 0 ? Textures()->records[target].height : renderer->window.height;
    uint8_t pixel[4] = {};
    const bool bgra = renderer->window.bgraSupported;
    // Framebuffer rows count from the bottom, so y is flipped; with a height of 480, screen row 0
    // reads framebuffer row 479.
    PlatformGLReadPixels(x, framebufferHeight - y - 1, 1, 1, bgra, pixel);
    // With BGRA reads, red and blue come back swapped, so they are picked from the opposite ends
    // of the pixel before packing the result as 0x00BBGGRR.
    const int32_t red = bgra ? pixel[2] : pixel[0], green = pixel[1], blue = bgra ? pixel[0] : pixel[2];
    return red | green << 8 | blue << 16;
}
