/*
 * Keeps the renderer's table of GL textures per slot. An image goes through the pixel helpers into
 * an upload buffer, then into one plain texture and, for sprite slots, a mipmapped copy. The
 * record keeps the used size, the texture size and the UV scales. Apart from CreateTextureStore,
 * functions reach the store through Textures(), which gives null whenever the renderer or its GL
 * context is missing, so they then refuse. PutImageInSlot empties the slot before loading, and
 * DeleteSlot and ReleaseTextureStore hand the GL names back before the record or the store is
 * reset.
 */
#include "runtime/gfx2d/texture_store.h"

#include <algorithm>

#include "runtime/gfx2d/draw_state.h"
#include "runtime/gfx2d/image_buffer.h"
#include "runtime/gfx2d/texture_pixels.h"
#include "runtime/host/renderer.h"
#include "runtime/platform/gl_device.h"
#include "runtime/platform/gl_render.h"
#include "runtime/values/last_error.h"

namespace {

// Deletes every tile name, used or not, then resets the whole slot, so its column count of 0 marks
// it empty again.
void ClearBackground(BackgroundSlot& background) {
    for (uint32_t& tile : background.tiles) {
        PlatformGLDeleteTexture(tile);
        tile = 0;
    }
    background = BackgroundSlot{};
}

}  // namespace

TextureStore* Textures() {
    // Without a GL context nothing can be stored: every command then refuses.
    const OpenGLVirazuze* renderer = Renderer();
    return renderer != nullptr && renderer->context != nullptr ? renderer->textures : nullptr;
}

void CreateTextureStore() {
    OpenGLVirazuze* renderer = Renderer();
    // A second call keeps the existing store rather than making a new one.
    if (renderer != nullptr && renderer->textures == nullptr) renderer->textures = new TextureStore();
}

void ReleaseTextureStore() {
    OpenGLVirazuze* renderer = Renderer();
    // The slots are emptied before the delete because DeleteSlot looks the store up again through
    // Textures().
    if (Textures() == nullptr) return;
    // Every slot, the spare one included, and every background.
    for (int32_t slot = 0; slot < kSlotCount; ++slot) DeleteSlot(slot);
    for (BackgroundSlot& background : renderer->textures->backgrounds) ClearBackground(background);
    delete renderer->textures;
    renderer->textures = nullptr;
}

bool CheckSlot(int32_t slot) {
    if (Textures() != nullptr && slot >= 0 && slot < kSlotCount) return true;
    // Any refused slot, including one refused because the store is missing, sets kErrorOutOfMemory
    // as the last error.
    SetLastError(kErrorOutOfMemory);
    return false;
}

void DeleteSlot(int32_t slot) {
    TextureStore* store = Textures();
    if (store == nullptr || slot < 0 || slot >= kSlotCount) return;
    TextureRecord& record = store->records[slot];
    // Swapping with an empty vector also frees the mask's memory, which clear() would keep.
    std::vector<uint8_t>().swap(store->alphaMasks[slot]);
    // Only a slot that holds a texture makes GL calls; an empty slot just has its record reset.
    if (record.texture != 0 || record.mipTexture != 0) {
        BindSpriteTexture(-1);
        PlatformGLDeleteTexture(record.texture);
        PlatformGLDeleteTexture(record.mipTexture);
    }
    record.texture = record.mipTexture = 0;
    // texWidth -1 marks a deleted slot, and width 0 is what SpriteFindFree and FontFindFree treat
    // as empty. frameWidth and frameHeight are left as they were.
    record.texWidth = record.texHeight = -1;
    record.width = record.height = 0;
    record.uScale = record.vScale = 1.0f;
}

void SpriteSize(int32_t slot, int32_t& width, int32_t& height) {
    // Zeroed first, so a refused slot reads as 0 × 0.
    width = height = 0;
    if (!CheckSlot(slot)) return;
    const TextureRecord& record = Textures()->records[slot];
    width = record.width;
    height = record.height;
}

uint32_t SpriteTextureName(int32_t slot) { return CheckSlot(slot) ? Textures()->records[slot].texture : 0; }

void SetColourKey(int32_t colour) {
    TextureStore* store = Textures();
    if (store == nullptr) return;
    store->spriteKey = colour;
    store->fontKey = colour;
}

void SpriteSetFrameSize(int32_t slot, int32_t frameWidth, int32_t frameHeight) {
    if (!CheckSlot(slot)) return;
    TextureRecord& record = Textures()->records[slot];
    // Only a loaded slot takes a frame size. Values are held to 0 .. 32767 to fit the 16-bit
    // fields, so a negative size becomes 0.
    if (record.width <= 0) return;
    record.frameWidth = static_cast<int16_t>(std::clamp(frameWidth, 0, 32767));
    record.frameHeight = static_cast<int16_t>(std::clamp(frameHeight, 0, 32767));
}

int32_t SpriteFindFree() {
    const TextureStore* store = Textures();
    if (store == nullptr) return -1;
    // Searches downwards, so the highest empty sprite slot comes back; the spare slot 65536 is
    // never offered.
    for (int32_t slot = kSpriteSlots - 1; slot >= 0; --slot) {
        if (store->records[slot].width == 0) return slot;
    }
    return -1;
}

int32_t FontFindFree() {
    const TextureStore* store = Textures();
    if (store == nullptr) return -1;
    for (int32_t font = kFontSlots - 1; font >= 0; --font) {
        // Returns the font number, not its slot: font 3 lives in slot kFontSlotBase + 3, that is
        // 65507.
        if (store->records[kFontSlotBase + font].width == 0) return font;
    }
    return -1;
}

bool UploadTexture(const ImageBuffer& image, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t& texture,
                   uint32_t* mipTexture, bool normalMap, bool nearest, UploadedTexture& uploaded) {
    // Sides are kept in 16 bits: 16384 at most, whatever larger size the GL allows.
    constexpr int32_t kLargestSide = 16384;
    UploadBuffer buffer;
    // A 100 × 60 image gives a 128 × 64 buffer. On failure no GL call has been made and texture is
    // left as it was.
    if (!MakeUploadBuffer(image, x, y, w, h, std::min(PlatformGLMaxTextureSize(), kLargestSide), buffer)) return false;
    if (normalMap && !MakeNormalMap(buffer)) return false;
    BindSpriteTexture(-1);
    if (texture == 0) texture = PlatformGLNewTexture();  // a slot's name is kept when it is loaded again
    PlatformGLBindTexture(texture);
    PlatformGLTextureRepeat(true);
    const GLFilter filter = nearest ? GLFilter::Nearest : GLFilter::Linear;
    PlatformGLTextureFilter(filter, filter);
    PlatformGLTextureImage(0, buffer.width, buffer.height, buffer.pixels, false);
    // Recorded before the mipmap steps, which change buffer.width and buffer.height in place.
    uploaded = UploadedTexture{buffer.width, buffer.height, buffer.usedWidth, buffer.usedHeight};
    if (mipTexture != nullptr) {
        PlatformGLDeleteTexture(*mipTexture);
        *mipTexture = PlatformGLNewTexture();
        PlatformGLBindTexture(*mipTexture);
        PlatformGLTextureRepeat(true);
        PlatformGLTextureFilter(GLFilter::Linear, GLFilter::LinearMipmapLinear);
        // E.g. 128 × 64 is squared to 64 × 64, then uploaded as levels 0 to 6 of sides 64, 32, 16,
        // 8, 4, 2 and 1.
        SquareForMipmaps(buffer);
        int32_t level = 0;
        do {
            PlatformGLTextureImage(level++, buffer.width, buffer.height, buffer.pixels, false);
        } while (NextMipLevel(buffer));
    }
    PlatformGLBindTexture(0);
    return true;
}

bool PutImageInSlot(int32_t slot, const ImageBuffer& image, bool normalMap) {
    if (!CheckSlot(slot)) return false;
    // Emptied first, so an empty image or a failed upload leaves the slot empty; record.texture is
    // then 0, so a new name is made.
    DeleteSlot(slot);
    if (image.width <= 0 || image.height <= 0) return false;
    TextureRecord& record = Textures()->records[slot];
    // Font slots and the spare slot 65536 count as non-sprites: nearest filtering, no mipmapped
    // copy, no normal map.
    const bool sprite = slot < kFontSlotBase;
    UploadedTexture uploaded;
    if (!UploadTexture(image, 0, 0, 0, 0, record.texture, sprite ? &record.mipTexture : nullptr,
                       sprite && normalMap, !sprite, uploaded)) {
        DeleteSlot(slot);
        return false;
    }
    // The size really uploaded: an image larger than the GL allows keeps its top-left part.
    record.texWidth = static_cast<int16_t>(uploaded.texWidth);
    record.texHeight = static_cast<int16_t>(uploaded.texHeight);
    record.width = static_cast<int16_t>(uploaded.width);
    record.height = static_cast<int16_t>(uploaded.height);
    // E.g. 100 × 60 in 128 × 64 gives uScale 0.78125 and vScale 0.9375.
    record.uScale = static_cast<float>(uploaded.width) / static_cast<float>(uploaded.texWidth);
    record.vScale = static_cast<float>(uploaded.height) / static_cast<float>(uploaded.texHeight);
    return true;
}
