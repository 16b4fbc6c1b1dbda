/*
 * Tests two sprites, or two animation frames, for an opaque pixel of one lying on an opaque pixel
 * of the other. MakeShape turns a slot into a Shape: its screen rectangle, texture size, frame
 * offset and a pointer to the slot's alpha mask. AlphaMask reads that mask from GL the first time
 * it is needed and keeps it in the store until it is emptied. Collide intersects the two
 * rectangles and probes the overlap: first its centre, then four interleaved grids, stopping at
 * the first pixel that is opaque in both. A bad slot, a slot without a texture, or a frame test on
 * a sprite without a frame size gives false.
 */
#include "runtime/gfx2d/sprite_collide.h"

#include <algorithm>
#include <vector>

#include "runtime/gfx2d/draw_state.h"
#include "runtime/gfx2d/sprite_draw.h"
#include "runtime/gfx2d/texture_store.h"
#include "runtime/platform/gl_render.h"

namespace {

// One sprite's part in the test: its alpha mask, its size in the overlap's
// terms and where its part starts in the texture.
struct Shape {
    // Points into the store's mask for the slot and stays valid only while that vector is not
    // reassigned.
    const std::vector<uint8_t>* mask = nullptr;
    int32_t texWidth = 0, texHeight = 0;
    // The full image height, needed to flip rows into texture order even when a frame is tested.
    int32_t imageHeight = 0;
    int32_t x = 0, y = 0, width = 0, height = 0;  // on the screen
    int32_t offsetX = 0, offsetY = 0;             // of the frame within the image
};

// The slot's alpha channel, read from GL once and kept with the slot.
const std::vector<uint8_t>* AlphaMask(int32_t slot) {
    TextureStore& store = *Textures();
    std::vector<uint8_t>& mask = store.alphaMasks[slot];
    const TextureRecord& record = store.records[slot];
    if (mask.empty()) {
        if (record.texture == 0 || record.texWidth <= 0 || record.texHeight <= 0) return nullptr;
        // One byte per texel, never fewer than 64, zeroed before the read.
        mask.assign(std::max<size_t>(static_cast<size_t>(record.texWidth) * record.texHeight, 64), 0);
        PlatformGLBindTexture(record.texture);
        PlatformGLReadTextureAlpha(mask.data());
        BindSpriteTexture(-1);
    }
    return &mask;
}

bool MakeShape(int32_t slot, int32_t x, int32_t y, int32_t frame, bool framed, Shape& shape) {
    if (!CheckSlot(slot)) return false;
    const TextureRecord& record = Textures()->records[slot];
    shape.texWidth = record.texWidth;
    shape.texHeight = record.texHeight;
    shape.imageHeight = record.height;
    shape.x = x;
    shape.y = y;
    shape.width = record.width;
    shape.height = record.height;
    // Frame offsets are in pixels from the image's top-left; with a 128-wide image and 32 x 32
    // frames, frame 5 is column 1, row 1, giving offset (32, 32).
    if (framed) {
        if (record.frameWidth == 0 || record.frameHeight == 0) return false;
        const FramePlace place = FramePosition(record.width, record.frameWidth, frame);
        shape.width = record.frameWidth;
        shape.height = record.frameHeight;
        shape.offsetX = place.column * record.frameWidth;
        shape.offsetY = place.row * record.frameHeight;
    }
    shape.mask = AlphaMask(slot);
    return shape.mask != nullptr;
}

// The texel under a screen pixel (the texture holds the image upside down).
bool Opaque(const Shape& shape, int32_t px, int32_t py) {
    const int32_t column = px - shape.x + shape.offsetX;
    // Flips into texture rows: with imageHeight 64, the sprite's top pixel row maps to texture row
    // 63.
    const int32_t row = shape.imageHeight - 1 - (py - shape.y + shape.offsetY);
    // Texels outside the texture count as transparent.
    if (column < 0 || row < 0 || column >= shape.texWidth || row >= shape.texHeight) return false;
    return (*shape.mask)[static_cast<size_t>(row) * shape.texWidth + column] != 0;
}

bool Collide(const Shape& a, const Shape& b) {
    const int32_t left = std::max(a.x, b.x), right = std::min(a.x + a.width, b.x + b.width);
    const int32_t top = std::max(a.y, b.y), bottom = std::min(a.y + a.height, b.y + b.height);
    // Rectangles that only touch, or do not meet, never collide.
    if (right <= left || bottom <= top) return false;
    auto both = [&](int32_t px, int32_t py) { return Opaque(a, px, py) && Opaque(b, px, py); };
    if (both((left + right) / 2, (top + bottom) / 2)) return true;
    // Interleaved passes find large opaque regions after few tests.
    for (int32_t rowStart = 0; rowStart < 2; ++rowStart) {
        for (int32_t columnStart = 0; columnStart < 2; ++columnStart) {
            for (int32_t py = top + rowStart; py < bottom; py += 2) {
                for (int32_t px = left + columnStart; px < right; px += 2) {
                    if (both(px, py)) return true;
                }
            }
        }
    }
    return false;
}

}  // namespace

bool SpriteCollide(int32_t slotA, int32_t xA, int32_t yA, int32_t slotB, int32_t xB, int32_t yB) {
    Shape a, b;
    // Short-circuits: the store is checked before any slot, and whole sprites use frame 0 without
    // frame offsets.
    return Textures() != nullptr && MakeShape(slotA, xA, yA, 0, false, a) && MakeShape(slotB, xB, yB, 0, false, b) &&
           Collide(a, b);
}

bool SpriteFrameCollide(int32_t slotA, int32_t frameA, int32_t xA, int32_t yA, int32_t slotB, int32_t frameB,
                        int32_t xB, int32_t yB) {
    Shape a, b;
    return Textures() != nullptr && MakeShape(slotA, xA, yA, frameA, true, a) &&
           MakeShape(slotB, xB, yB, frameB, true, b) && Collide(a, b);
}
