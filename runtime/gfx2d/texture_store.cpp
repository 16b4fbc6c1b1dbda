#include "runtime/gfx2d/texture_store.h"

#include <algorithm>

#include "runtime/gfx2d/draw_state.h"
#include "runtime/host/renderer.h"
#include "runtime/platform/gl_render.h"
#include "runtime/values/last_error.h"

namespace {

constexpr int32_t kFontSlots = 32;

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
    if (renderer != nullptr && renderer->textures == nullptr) renderer->textures = new TextureStore();
}

void ReleaseTextureStore() {
    OpenGLVirazuze* renderer = Renderer();
    if (Textures() == nullptr) return;
    // Every slot, the spare one included, and every background.
    for (int32_t slot = 0; slot < kSlotCount; ++slot) DeleteSlot(slot);
    for (BackgroundSlot& background : renderer->textures->backgrounds) ClearBackground(background);
    delete renderer->textures;
    renderer->textures = nullptr;
}

bool CheckSlot(int32_t slot) {
    if (Textures() != nullptr && slot >= 0 && slot < kSlotCount) return true;
    SetLastError(kErrorOutOfMemory);
    return false;
}

void DeleteSlot(int32_t slot) {
    TextureStore* store = Textures();
    if (store == nullptr || slot < 0 || slot >= kSlotCount) return;
    TextureRecord& record = store->records[slot];
    std::vector<uint8_t>().swap(store->alphaMasks[slot]);
    if (record.texture != 0 || record.mipTexture != 0) {
        BindSpriteTexture(-1);
        PlatformGLDeleteTexture(record.texture);
        PlatformGLDeleteTexture(record.mipTexture);
    }
    record.texture = record.mipTexture = 0;
    record.texWidth = record.texHeight = -1;
    record.width = record.height = 0;
    record.uScale = record.vScale = 1.0f;
}

void SpriteSize(int32_t slot, int32_t& width, int32_t& height) {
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
    if (record.width <= 0) return;
    record.frameWidth = static_cast<int16_t>(std::clamp(frameWidth, 0, 32767));
    record.frameHeight = static_cast<int16_t>(std::clamp(frameHeight, 0, 32767));
}

int32_t SpriteFindFree() {
    const TextureStore* store = Textures();
    if (store == nullptr) return -1;
    for (int32_t slot = kSpriteSlots - 1; slot >= 0; --slot) {
        if (store->records[slot].width == 0) return slot;
    }
    return -1;
}

int32_t FontFindFree() {
    const TextureStore* store = Textures();
    if (store == nullptr) return -1;
    for (int32_t font = kFontSlots - 1; font >= 0; --font) {
        if (store->records[kFontSlotBase + font].width == 0) return font;
    }
    return -1;
}
