// The 2D drawing object: translucency, alpha cut-off, sprite filtering, the
// cache of GL enable flags, the bound sprite texture, the screen orientation
// and the viewport. Made at program start on the renderer; all 2D drawing is
// in screen pixels from the top-left corner of the window or of the current
// off-screen target.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/platform/gl_render.h"

// A vertex batch (PolyBegin .. PolyEnd), kept between batches.
struct PolyBatch {
    std::vector<GLVertex2D> vertices;
    int32_t mode = 0;  // 0 fan, 1 separate triangles, 2 strip
    bool textured = false;
    float imageHeight = 0;                      // of the batch's sprite, for texel rows
    float inverseWidth = 0, inverseHeight = 0;  // of the batch's sprite texture
    bool coloursUsed = false;
    bool joinPending = false;
};

struct Sprite2D {
    int8_t flags[static_cast<int>(GLFlag::Count)] = {};  // -1 unknown, 0 off, 1 on
    float alphaFactor = 1;
    float alphaCutoff = 0.05f;
    bool spriteFiltering = true;
    int32_t currentTexture = -1;  // the slot last bound; -1 none
    // What the bound sprite texture is known to be set to, so that a sprite
    // drawn again and again costs no GL calls but its own quad. Code that
    // binds a texture of its own ends with BindSpriteTexture(-1), which
    // forgets it.
    uint32_t boundName = 0;     // 0: none or unknown
    int8_t boundFilter = -1;    // -1 unknown, else a GLFilter
    int8_t boundRepeat = -1;    // -1 unknown, 0 clamped to the edge, 1 repeating
    int32_t orientation = 0;      // quarter turns, 0 to 3
    int32_t viewX = 0, viewY = 0, viewWidth = 0, viewHeight = 0;
    float projection[16] = {};  // as last set by SetViewport
    bool mode3D = false;        // 3D drawing changed the GL state since the last 2D draw
    PolyBatch batch;
};

// Makes the 2D drawing object (program start) and fills its end step.
Sprite2D& Start2D();
// The 2D drawing object, or null before the program start made it.
Sprite2D* Draw2D();

// Switches a GL flag through the cache: GL is called only when the cached
// value differs (or is unknown).
void SetGLFlag(GLFlag flag, bool on);
// The start state of 2D drawing (also after 3D drawing and before presenting).
void Reset2DState();

// 0: blending off; negative: normal blending; positive: additive; the alpha
// factor becomes min(|factor|, 1) and the colour white at that alpha.
void SetTranslucency(double factor);
// 1 or more: alpha test off; below: texels pass when their alpha is above it.
void SetAlphaCutoff(double threshold);
void SetSpriteFiltering(int32_t on);
// Sets the colour white at the alpha factor (after drawing in colour).
void RestoreWhite();
// Binds a sprite slot's texture (its mipmapped copy when asked) with repeating
// wrap, or switches texturing off for a negative slot.
void BindSpriteTexture(int32_t slot, bool mipmapped = false);
// Forgets which texture is bound (after code that bound its own).
void ForgetBoundTexture();
// Gives 2D drawing its state back after 3D drawing (depth, culling, fog,
// lights, the second texture unit, the 2D viewport and projection), keeping
// what the program set for 2D (translucency, alpha cut-off, filtering).
// Every 2D draw passes here through BindSpriteTexture.
void Leave3DMode();
// Filtering and wrapping of the bound sprite texture, set only when they
// differ from what the texture is known to have.
void SetSpriteTextureFilter(GLFilter filter);
void SetSpriteTextureRepeat(bool repeat);
// The projection of the viewport, moved by (dx, dy) pixels (primitives are
// drawn shifted by 0.375 so that whole coordinates hit pixel centres); 0, 0
// puts it back.
void ShiftProjection(float dx, float dy);

// The viewport in screen pixels; a width or height of 0 or less means the
// whole screen (or the whole current off-screen target).
void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height);
// Quarter turns of the screen (clamped to 0 .. 3), then the whole viewport.
void SetOrientation(int32_t turns);
// The screen's size as drawing sees it: swapped for orientations 1 and 3; the
// current off-screen target's size while one is active.
void ScreenSize(int32_t& width, int32_t& height);
// The viewport as the GL takes it: x, y from the bottom of the frame buffer
// (or of the current off-screen target), width, height; with that buffer's
// height and the orientation that turns it (0 for a target).
void ViewportInFramebuffer(int32_t rect[4], int32_t& framebufferHeight, int32_t& orientation);
void ViewportQuery(int32_t& x, int32_t& y, int32_t& width, int32_t& height);

// A rectangle in drawing coordinates (top-left origin, turned by the
// orientation) as the frame buffer holds it (top-left origin, unturned).
void ScreenRectToFramebuffer(int32_t& x, int32_t& y, int32_t& width, int32_t& height);

// The colour a 2D primitive draws with: R, G, B of 0x00BBGGRR and an alpha of
// 0 for the colour key, else the alpha factor.
void PrimitiveColour(int32_t colour, uint8_t rgba[4]);
