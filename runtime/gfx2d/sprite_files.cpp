/*
 * Moves images between files, pixel arrays and texture slots. A load resolves the name through the
 * general resolver, decodes the file (font slots accept fewer formats), fills the colour of
 * transparent pixels when the file had no alpha, and hands the image to PutImageInSlot. Reading
 * goes the other way: the whole texture is pulled from GL and its used part flipped into a
 * top-first ImageBuffer. SpriteToPixels packs that buffer into array elements and SaveSprite
 * encodes it to a file. SaveScreen borrows a free slot for the screen grab, and BackgroundLoad
 * cuts an image into square tiles in background slot 0.
 */
#include "runtime/gfx2d/sprite_files.h"

#include <algorithm>
#include <cstring>

#include "runtime/files/files_state.h"
#include "runtime/gfx2d/backgrounds.h"
#include "runtime/gfx2d/draw_state.h"
#include "runtime/gfx2d/image_buffer.h"
#include "runtime/gfx2d/image_files.h"
#include "runtime/gfx2d/texture_pixels.h"
#include "runtime/gfx2d/texture_store.h"
#include "runtime/platform/gl_device.h"
#include "runtime/platform/gl_render.h"
#include "runtime/values/last_error.h"

namespace {

constexpr int32_t kBackgroundTileSide = 512;

void LoadSprite(TextView name, int32_t slot, bool normalMap) {
    // The error is cleared first, so a successful load leaves none. The slot is emptied before the
    // name is checked, so an empty name just empties the slot with no error.
    ClearLastError();
    if (!CheckSlot(slot)) return;
    DeleteSlot(slot);
    if (name.length == 0) return;
    if (!LoadFileIntoSlot(slot, name, Textures()->spriteKey, normalMap)) SetLastError(kErrorNoSuchFile);
}

}  // namespace

bool DecodeFileForSlot(int32_t slot, TextView resolved, int32_t colourKey, ImageBuffer& image) {
    // Slots from kFontSlotBase upward are font slots and get only the BMP and PNG decoders.
    const ImageDecoders decoders = slot >= kFontSlotBase ? ImageDecoders::BmpOrPng : ImageDecoders::All;
    if (resolved.length == 0 || !DecodeImageFile(image, resolved, colourKey, decoders)) return false;
    // Images with alpha from the file keep their colours; keyed images get the colours of fully
    // transparent pixels filled from their neighbours.
    if (!image.alphaFromFile) FillTransparentColours(image);
    return true;
}

bool LoadFileIntoSlot(int32_t slot, TextView name, int32_t colourKey, bool normalMap) {
    if (!CheckSlot(slot)) return false;
    // Emptied before resolving, so every failure leaves the slot empty.
    DeleteSlot(slot);
    BasicString resolved;
    if (name.length == 0 || !LoadWholeFile(Files().generalResolver, name, resolved, true)) return false;
    ImageBuffer image;
    return DecodeFileForSlot(slot, resolved, colourKey, image) && PutImageInSlot(slot, image, normalMap);
}

void SpriteLoad(TextView name, int32_t slot) { LoadSprite(name, slot, false); }

void SpriteLoadNormalMap(TextView name, int32_t slot) { LoadSprite(name, slot, true); }

void SpriteLoadFrames(TextView name, int32_t slot, int32_t frameWidth, int32_t frameHeight) {
    LoadSprite(name, slot, false);
    // A positive width shows that the load succeeded; the slot is bounds-checked here because
    // LoadSprite returns early on a bad slot.
    if (Textures() != nullptr && slot >= 0 && slot < kSlotCount && Textures()->records[slot].width > 0) {
        SpriteSetFrameSize(slot, frameWidth, frameHeight);
    }
}

bool SpriteFromPixels(const BasicArray<int32_t>& pixels, int32_t slot, int32_t width, int32_t height) {
    // The product is taken in 64 bits so that large sides cannot overflow, and every check runs
    // before the slot is touched.
    if (!CheckSlot(slot) || width <= 0 || height <= 0 ||
        static_cast<int64_t>(width) * height != static_cast<int64_t>(pixels.count)) {
        return false;
    }
    ImageBuffer image;
    if (!SizeImageBuffer(image, width, height)) return false;
    // The array's alpha is used as given, so no transparent fill follows.
    image.alphaFromFile = true;
    for (int32_t i = 0; i < pixels.count; ++i) {
        const auto value = static_cast<uint32_t>(pixels.data[i]);
        uint8_t* pixel = image.pixels + static_cast<size_t>(i) * 4;
        // Example: 0xFF0000FF gives R 0xFF, G 0, B 0 and A 0xFF.
        pixel[0] = static_cast<uint8_t>(value);
        pixel[1] = static_cast<uint8_t>(value >> 8);
        pixel[2] = static_cast<uint8_t>(value >> 16);
        pixel[3] = static_cast<uint8_t>(value >> 24);
    }
    return PutImageInSlot(slot, image, false);
}

bool ReadSlotPixels(int32_t slot, ImageBuffer& image) {
    if (!CheckSlot(slot)) return false;
    const TextureRecord& record = Textures()->records[slot];
    if (record.width <= 0 || record.height <= 0 || record.texture == 0) return false;
    if (!SizeImageBuffer(image, record.width, record.height)) return false;
    // The texture itself is read (no framebuffer needed, so this works on any
    // GL); the image is its bottom-left part, upside down.
    std::vector<uint8_t> texels(static_cast<size_t>(record.texWidth) * record.texHeight * 4);
    PlatformGLBindTexture(record.texture);
    PlatformGLReadTexture(texels.data());
    BindSpriteTexture(-1);
    const size_t row = static_cast<size_t>(record.width) * 4;
    for (int32_t y = 0; y < record.height; ++y) {
        // Example: with height 50, image row 0 comes from texture row 49.
        const uint8_t* from = texels.data() + static_cast<size_t>(record.height - 1 - y) * record.texWidth * 4;
        std::memcpy(image.pixels + static_cast<size_t>(y) * row, from, row);
    }
    return true;
}

bool SpriteToPixels(BasicArray<int32_t>& pixels, int32_t slot) {
    ImageBuffer image;
    if (!ReadSlotPixels(slot, image)) return false;
    const int32_t count = image.width * image.height;
    ArrayDim(pixels, count);
    // Catches a resize that did not reach the needed count.
    if (pixels.count != count) return false;
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* pixel = image.pixels + static_cast<size_t>(i) * 4;
        pixels.data[i] = static_cast<int32_t>(uint32_t{pixel[0]} | uint32_t{pixel[1]} << 8 | uint32_t{pixel[2]} << 16 |
                                              uint32_t{pixel[3]} << 24);
    }
    return true;
}

void SaveSprite(TextView path, int32_t slot) {
    ClearLastError();
    ImageBuffer image;
    if (!ReadSlotPixels(slot, image) || !EncodeImageFile(path, image)) SetLastError(kErrorNoSuchFile);
}

void SaveScreen(TextView path) {
    ClearLastError();
    // The screen grab needs a free slot; with none, the call fails as a missing file.
    const int32_t slot = SpriteFindFree();
    if (slot < 0) {
        SetLastError(kErrorNoSuchFile);
        return;
    }
    int32_t width = 0, height = 0;
    ScreenSize(width, height);
    SpriteFromScreen(slot, 0, 0, width, height);
    SaveSprite(path, slot);
    // The borrowed slot is freed whether or not the save succeeded.
    DeleteSlot(slot);
}

void BackgroundLoad(TextView name) {
    ClearLastError();
    TextureStore* store = Textures();
    if (store == nullptr) return;
    // Cleared first so that a failure leaves the slot empty.
    ClearBackgroundSlot(0);
    BasicString resolved;
    ImageBuffer image;
    if (name.length == 0 || !LoadWholeFile(Files().generalResolver, name, resolved, true) ||
        !DecodeImageFile(image, resolved, kNoColourKey)) {
        SetLastError(kErrorNoSuchFile);
        SetClearColour(0);
        return;
    }
    // Square tiles; an image of more than 8 x 8 tiles keeps its top-left part.
    BackgroundSlot& background = store->backgrounds[0];
    // Tiles are 512 pixels square unless the GL maximum texture size is smaller.
    const int32_t side = std::min(PlatformGLMaxTextureSize(), kBackgroundTileSide);
    // Example: a 1200 x 700 image with 512 tiles gives 3 columns and 2 rows, each count capped at
    // kBackgroundTiles.
    const int32_t columns = std::min((image.width + side - 1) / side, kBackgroundTiles);
    const int32_t rows = std::min((image.height + side - 1) / side, kBackgroundTiles);
    for (int32_t column = 0; column < columns; ++column) {
        for (int32_t row = 0; row < rows; ++row) {
            // Tiles are indexed column by column.
            const int32_t tile = column * kBackgroundTiles + row;
            UploadedTexture uploaded;
            if (!UploadTexture(image, column * side, row * side, side, side, background.tiles[tile], nullptr, false,
                               false, uploaded)) {
                // A tile that fails to upload keeps no recorded sizes, while the counts below
                // still include it.
                continue;
            }
            background.tileTexWidth[tile] = background.tileTexHeight[tile] = static_cast<int16_t>(side);
            background.tileWidth[tile] = background.tileHeight[tile] = static_cast<int16_t>(side);
        }
    }
    background.columns = static_cast<uint8_t>(columns);
    background.rows = static_cast<uint8_t>(rows);
    DrawBackground(0);
}
