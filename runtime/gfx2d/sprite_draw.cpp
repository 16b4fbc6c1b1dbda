/*
 * Draws sprites from texture slots as textured quads. Each entry point calls BeginSprite, which
 * checks the 2D state, the window and the slot, binds the slot's texture and sets its filtering.
 * Each then builds four corners, each with a screen position and a texture coordinate, and passes
 * them to DrawQuad or PlatformGLDrawEach. Texture coordinates cover only the used part of the
 * power-of-two texture, through uScale and vScale or through FrameRect. The texture stores the
 * image upside down, so t 0 always lies on the sprite's lower screen edge. Frame draws turn a
 * frame number into a column and row with FramePosition.
 */
#include "runtime/gfx2d/sprite_draw.h"

#include <cmath>

#include "runtime/gfx2d/draw_state.h"
#include "runtime/gfx2d/primitives.h"
#include "runtime/gfx2d/texture_store.h"
#include "runtime/host/renderer.h"

namespace {

// The slot's record, its texture bound with the filtering of sprite draws;
// null when nothing can be drawn.
const TextureRecord* BeginSprite(int32_t slot) {
    const OpenGLVirazuze* renderer = Renderer();
    const Sprite2D* draw = Draw2D();
    // Drawing also needs an open window, not just a valid slot.
    if (draw == nullptr || renderer == nullptr || renderer->window.window == nullptr || !CheckSlot(slot)) return nullptr;
    BindSpriteTexture(slot);
    SetSpriteTextureFilter(draw->spriteFiltering ? GLFilter::Linear : GLFilter::Nearest);
    return &Textures()->records[slot];
}

void DrawStretchedQuad(const TextureRecord& record, float x, float y, float width, float height) {
    // Each row is x, y, s, t; the lower screen edge (y + height) takes t 0 because texture row 0
    // is the image's bottom row.
    const float corners[4][4] = {{x, y + height, 0, 0},
                                 {x + width, y + height, record.uScale, 0},
                                 {x + width, y, record.uScale, record.vScale},
                                 {x, y, 0, record.vScale}};
    DrawQuad(corners);
}

// The texture rectangle of a frame: s from s0 to s1, t from its bottom to its top.
struct FrameCoordinates {
    float s0, s1, bottom, top;
};

bool FrameRect(const TextureRecord& record, int32_t frame, FrameCoordinates& coordinates) {
    if (record.frameWidth == 0 || record.frameHeight == 0 || record.texWidth <= 0 || record.texHeight <= 0) {
        return false;
    }
    // Frames are counted on the image width, not on the texture width.
    const FramePlace place = FramePosition(record.width, record.frameWidth, frame);
    const float texWidth = record.texWidth, texHeight = record.texHeight;
    coordinates.s0 = static_cast<float>(place.column * record.frameWidth) / texWidth;
    coordinates.s1 = coordinates.s0 + record.frameWidth / texWidth;
    // Because rows are stored upside down, frame row 0 lies in the upper texels: with height 64,
    // frameHeight 32 and row 0, bottom is 32 / texHeight and top is 64 / texHeight.
    coordinates.bottom = static_cast<float>(record.height - record.frameHeight * (place.row + 1)) / texHeight;
    coordinates.top = coordinates.bottom + record.frameHeight / texHeight;
    return true;
}

}  // namespace

FramePlace FramePosition(int32_t imageWidth, int32_t frameWidth, int32_t frame) {
    // perRow is 0 when frameWidth is 0 or wider than the image; the frame number then becomes the
    // column, on row 0.
    const int32_t perRow = frameWidth != 0 ? imageWidth / frameWidth : 0;
    if (perRow == 0) return FramePlace{frame, 0};
    // Example: image width 100 and frameWidth 32 give 3 frames per row, so frame 7 is column 1,
    // row 2.
    return FramePlace{frame % perRow, frame / perRow};
}

void SpriteDraw(int32_t slot, int32_t x, int32_t y) {
    const TextureRecord* record = BeginSprite(slot);
    if (record == nullptr) return;
    const auto left = static_cast<float>(x), top = static_cast<float>(y);
    const auto right = static_cast<float>(x + record->width), bottom = static_cast<float>(y + record->height);
    // The top screen edge takes vScale and the bottom edge takes 0, matching the upside-down
    // texture.
    const GLVertex2D quad[4] = {{right, top, record->uScale, record->vScale, 0, 0, 0, 0},
                                {left, top, 0, record->vScale, 0, 0, 0, 0},
                                {left, bottom, 0, 0, 0, 0, 0, 0},
                                {right, bottom, record->uScale, 0, 0, 0, 0, 0}};
    PlatformGLDrawEach(GLPrimitive::Quads, quad, 4, true);
}

void SpriteDrawStretched(int32_t slot, int32_t x, int32_t y, int32_t width, int32_t height) {
    const TextureRecord* record = BeginSprite(slot);
    if (record == nullptr) return;
    DrawStretchedQuad(*record, static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
                      static_cast<float>(height));
}

void SpriteDrawZoomed(int32_t slot, int32_t x, int32_t y, double zoomX, double zoomY) {
    const TextureRecord* record = BeginSprite(slot);
    if (record == nullptr) return;
    // Example: width 40 and zoomX 1.5 give a drawn width of 60 and growX 20, so the quad starts 10
    // pixels left of x and stays centred; odd growth halves toward zero.
    const double width = zoomX * record->width, height = zoomY * record->height;
    const auto growX = static_cast<int64_t>(std::trunc(width - record->width));
    const auto growY = static_cast<int64_t>(std::trunc(height - record->height));
    DrawStretchedQuad(*record, static_cast<float>(x - growX / 2), static_cast<float>(y - growY / 2),
                      static_cast<float>(std::trunc(width)), static_cast<float>(std::trunc(height)));
}

void SpriteDrawTurned(int32_t slot, int32_t x, int32_t y, double angle) { SpriteDrawTurnedScaled(slot, x, y, angle, 1); }

void SpriteDrawTurnedScaled(int32_t slot, int32_t x, int32_t y, double angle, double zoom) {
    const TextureRecord* record = BeginSprite(slot);
    // Guards the divisions by the texture size below.
    if (record == nullptr || record->texWidth <= 0 || record->texHeight <= 0) return;
    PlatformGLPushModelView();
    // Integer halves: a 31-wide sprite turns about x + 15.
    PlatformGLTranslate(static_cast<float>(x + record->width / 2), static_cast<float>(y + record->height / 2), 0);
    PlatformGLRotate(static_cast<float>(angle), 0, 0, -1);  // positive angles turn anticlockwise on screen
    const auto halfX = static_cast<float>(zoom * record->width / 2), halfY = static_cast<float>(zoom * record->height / 2);
    const float texWidth = record->texWidth, texHeight = record->texHeight;
    // Half-texel insets keep the edge samples inside the image: with texWidth 64 and width 50, s
    // runs from 0.5/64 to 49.5/64.
    const float s0 = 0.5f / texWidth, s1 = (record->width - 0.5f) / texWidth;
    const float t0 = 0.5f / texHeight, t1 = (record->height - 0.5f) / texHeight;
    // Corners are relative to the translated centre; positive y is lower on screen and takes t0,
    // the texture's image bottom.
    const float corners[4][4] = {{-halfX, halfY, s0, t0}, {halfX, halfY, s1, t0}, {halfX, -halfY, s1, t1}, {-halfX, -halfY, s0, t1}};
    DrawQuad(corners);
    PlatformGLPopModelView();
}

void SpriteDrawFrame(int32_t slot, int32_t frame, int32_t x, int32_t y) {
    const TextureRecord* record = BeginSprite(slot);
    FrameCoordinates at{};
    if (record == nullptr || !FrameRect(*record, frame, at)) return;
    const auto left = static_cast<float>(x), top = static_cast<float>(y);
    // The quad has the frame's own size.
    const auto right = static_cast<float>(x + record->frameWidth), bottom = static_cast<float>(y + record->frameHeight);
    const GLVertex2D quad[4] = {{right, top, at.s1, at.top, 0, 0, 0, 0},
                                {left, top, at.s0, at.top, 0, 0, 0, 0},
                                {left, bottom, at.s0, at.bottom, 0, 0, 0, 0},
                                {right, bottom, at.s1, at.bottom, 0, 0, 0, 0}};
    PlatformGLDrawEach(GLPrimitive::Quads, quad, 4, true);
}

void SpriteDrawFrameStretched(int32_t slot, int32_t frame, int32_t x, int32_t y, int32_t width, int32_t height) {
    const TextureRecord* record = BeginSprite(slot);
    FrameCoordinates at{};
    if (record == nullptr || !FrameRect(*record, frame, at)) return;
    // The right and bottom edges lie a tenth of a pixel further out.
    const auto left = static_cast<float>(x), top = static_cast<float>(y);
    // Only the right and bottom edges move; left and top stay on x and y.
    const float right = static_cast<float>(x + width) + 0.1f, bottom = static_cast<float>(y + height) + 0.1f;
    const float corners[4][4] = {{left, top, at.s0, at.top}, {left, bottom, at.s0, at.bottom},
                                 {right, bottom, at.s1, at.bottom}, {right, top, at.s1, at.top}};
    DrawQuad(corners);
}

void SpriteDrawFrameTurnedScaled(int32_t slot, int32_t frame, int32_t x, int32_t y, double angle, double zoom) {
    const TextureRecord* record = BeginSprite(slot);
    FrameCoordinates at{};
    if (record == nullptr || !FrameRect(*record, frame, at)) return;
    // Degrees to radians.
    const float radians = static_cast<float>(angle) * 0.017453292f;
    const float cosine = std::cos(radians), sine = std::sin(radians);
    // Integer halves of the frame size, as in SpriteDrawTurnedScaled.
    const auto centreX = static_cast<float>(x + record->frameWidth / 2), centreY = static_cast<float>(y + record->frameHeight / 2);
    const auto halfWidth = static_cast<float>(record->frameWidth * zoom / 2);
    const auto halfHeight = static_cast<float>(record->frameHeight * zoom / 2);
    const float texWidth = record->texWidth, texHeight = record->texHeight;
    // Half-texel insets inside the frame rectangle keep samples from the neighbouring frames.
    const float s0 = at.s0 + 0.5f / texWidth, s1 = at.s1 - 0.5f / texWidth;
    const float bottom = at.bottom + 0.5f / texHeight, top = at.top - 0.5f / texHeight;
    const float local[4][4] = {{-halfWidth, -halfHeight, s0, top}, {-halfWidth, halfHeight, s0, bottom},
                               {halfWidth, halfHeight, s1, bottom}, {halfWidth, -halfHeight, s1, top}};
    float corners[4][4];
    for (int i = 0; i < 4; ++i) {
        const float lx = local[i][0], ly = local[i][1];
        // Rotates each corner by hand instead of through the model-view matrix. With y growing
        // downward, a corner at (1, 0) turned by 90 degrees lands at (0, -1), which is upward, so
        // positive angles turn anticlockwise on screen.
        corners[i][0] = centreX + lx * cosine + ly * sine;
        corners[i][1] = centreY - lx * sine + ly * cosine;
        corners[i][2] = local[i][2];
        corners[i][3] = local[i][3];
    }
    DrawQuad(corners);
}
