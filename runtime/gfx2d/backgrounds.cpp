/*
 * Turns the frame buffer into textures and paints what sits under each new frame. SpriteFromScreen
 * fills one texture slot with a screen rectangle, either by a direct GPU copy or by reading pixels
 * back through GrabIntoBuffer to rotate and colour-key them. BackgroundFromScreen splits the whole
 * screen into square tiles held in background slot 0. DrawTiles paints a slot's tiles, and
 * ClearForNextFrame uses it in place of the colour clear while slot 0 has columns. SetClearColour
 * and ClearBackgroundSlot empty slot 0, which switches ClearForNextFrame back to a plain clear.
 */
#include "runtime/gfx2d/backgrounds.h"

#include <algorithm>
#include <cstring>

#include "runtime/gfx2d/draw_state.h"
#include "runtime/gfx2d/primitives.h"
#include "runtime/gfx2d/texture_pixels.h"
#include "runtime/gfx2d/texture_store.h"
#include "runtime/host/renderer.h"
#include "runtime/platform/gl_device.h"
#include "runtime/platform/gl_render.h"

namespace {

// Every entry point that touches GL goes through this: it needs a renderer, a created window and a
// texture store, otherwise there is nothing to draw into.
bool Drawable(const OpenGLVirazuze* renderer) {
    return renderer != nullptr && renderer->window.window != nullptr && Textures() != nullptr;
}

// The alpha size is asked of GL only once and is cached in the store; a negative value means it
// has not been asked yet.
int32_t FramebufferAlphaBits() {
    TextureStore* store = Textures();
    if (store->framebufferAlphaBits < 0) store->framebufferAlphaBits = PlatformGLAlphaBits();
    return store->framebufferAlphaBits;
}

// A slot's plain texture of exactly this size, made anew when it has another.
void PrepareGrabTexture(TextureRecord& record, int32_t textureWidth, int32_t textureHeight, bool bgra) {
    // An existing texture of the same size is only rebound, and its contents are overwritten by
    // the caller.
    if (record.texture != 0 && record.texWidth == textureWidth && record.texHeight == textureHeight) {
        PlatformGLBindTexture(record.texture);
        return;
    }
    BindSpriteTexture(-1);
    PlatformGLDeleteTexture(record.texture);
    // The mip texture is dropped together with the plain one; it would no longer match the new
    // pixels.
    PlatformGLDeleteTexture(record.mipTexture);
    record.mipTexture = 0;
    record.texture = PlatformGLNewTexture();
    PlatformGLBindTexture(record.texture);
    PlatformGLTextureRepeat(true);
    PlatformGLTextureFilter(GLFilter::Linear, GLFilter::Linear);
    // The storage is allocated with no data; the caller fills it by a copy or an upload.
    PlatformGLTextureImage(0, textureWidth, textureHeight, nullptr, bgra);
}

// Reads the rectangle and lays it into a texture-sized buffer the store's
// way: upright, bottom row first, keyed pixels transparent.
void GrabIntoBuffer(int32_t x, int32_t y, int32_t width, int32_t height, int32_t textureWidth, bool bgra,
                    std::vector<uint8_t>& buffer) {
    // The rectangle is read in frame buffer coordinates (fx, fy, fw, fh), which can differ from
    // the sprite's width and height once the orientation swaps them.
    const OpenGLVirazuze& renderer = *Renderer();
    const Sprite2D* draw = Draw2D();
    const int32_t orientation = draw != nullptr ? draw->orientation : 0;
    int32_t fx = x, fy = y, fw = width, fh = height;
    ScreenRectToFramebuffer(fx, fy, fw, fh);
    TextureStore& store = *Textures();
    std::vector<uint8_t>& read = store.grabScratch;
    // The scratch buffer grows but never shrinks, so repeated grabs of the same size reuse it.
    if (read.size() < static_cast<size_t>(fw) * fh * 4) read.resize(static_cast<size_t>(fw) * fh * 4);
    // glReadPixels-style reads count rows from the bottom, so the top edge fy becomes window
    // height − fy − fh.
    PlatformGLReadPixels(fx, renderer.window.height - fy - fh, fw, fh, bgra, read.data());

    // The frame buffer has no alpha: the key colour (black for key 0) marks
    // transparency; no key (-1) marks none.
    const int32_t key = store.spriteKey;
    // When the frame buffer has alpha bits, no pixel is keyed, yet every output alpha is still
    // forced to 255.
    const bool keyed = key != -1 && FramebufferAlphaBits() == 0;
    const auto keyRed = static_cast<uint8_t>(key & 0xFF), keyGreen = static_cast<uint8_t>((key >> 8) & 0xFF);
    const auto keyBlue = static_cast<uint8_t>((key >> 16) & 0xFF);
    for (int32_t j = 0; j < height; ++j) {
        for (int32_t i = 0; i < width; ++i) {
            // Maps the sprite's (i, j) back to the read rectangle for each orientation: with
            // orientation 2, width 4 and height 3, sprite pixel (0, 0) comes from (3, 2), the
            // opposite corner.
            int32_t a = i, b = j;  // (i, j) of the sprite, from its top-left, in the read rectangle
            switch (orientation) {
                case 1: a = height - 1 - j, b = i; break;
                case 2: a = width - 1 - i, b = height - 1 - j; break;
                case 3: a = j, b = width - 1 - i; break;
                default: break;
            }
            // The read rectangle is bottom row first, so row b from its top sits at fh − 1 − b;
            // the output is also written bottom row first, at height − 1 − j.
            const uint8_t* from = &read[(static_cast<size_t>(fh - 1 - b) * fw + a) * 4];
            uint8_t* to = &buffer[(static_cast<size_t>(height - 1 - j) * textureWidth + i) * 4];
            std::memcpy(to, from, 4);
            const uint8_t red = bgra ? from[2] : from[0], blue = bgra ? from[0] : from[2];
            // Red and blue sit in swapped places in BGRA reads, so they are picked by format
            // before they are compared with the key's 0x00BBGGRR bytes: key 0x0000FF keys pure
            // red.
            to[3] = keyed && red == keyRed && from[1] == keyGreen && blue == keyBlue ? 0 : 255;
        }
    }
}

void DrawTiles(const BackgroundSlot& background) {
    // Blending and alpha testing are off, so the tiles overwrite whatever is below them.
    SetGLFlag(GLFlag::Blend, false);
    SetGLFlag(GLFlag::AlphaTest, false);
    SetGLFlag(GLFlag::Texture2D, true);
    PlatformGLColour(1, 1, 1, 1);
    for (int32_t column = 0; column < background.columns; ++column) {
        for (int32_t row = 0; row < background.rows; ++row) {
            // Tiles are stored column by column with a stride of kBackgroundTiles, the same
            // indexing that BackgroundFromScreen uses.
            const int32_t tile = column * kBackgroundTiles + row;
            if (background.tiles[tile] == 0) continue;
            PlatformGLBindTexture(background.tiles[tile]);
            // Tiles are created with linear filtering and are drawn with nearest, so screen pixels
            // map one to one.
            PlatformGLTextureFilter(GLFilter::Nearest, GLFilter::Nearest);
            const auto side = static_cast<float>(background.tileTexWidth[tile]);
            const auto height = static_cast<float>(background.tileTexHeight[tile]);
            const float left = static_cast<float>(column) * side, top = static_cast<float>(row) * height;
            // Each quad covers the whole texture, with v = 1 at its top edge, where
            // BackgroundFromScreen placed the screen's top rows; the padding rows fall below the
            // copied part.
            const float corners[4][4] = {{left, top + height, 0, 0}, {left + side, top + height, 1, 0},
                                         {left + side, top, 1, 1}, {left, top, 0, 1}};
            DrawQuad(corners);
        }
    }
    BindSpriteTexture(-1);
    RestoreWhite();
}

}  // namespace

// Returns 1 on every path, including an unusable renderer, a bad slot or an empty size.
int32_t SpriteFromScreen(int32_t slot, int32_t x, int32_t y, int32_t width, int32_t height) {
    OpenGLVirazuze* renderer = Renderer();
    if (!Drawable(renderer) || !CheckSlot(slot)) return 1;
    TextureStore& store = *Textures();
    TextureRecord& record = store.records[slot];
    // Any frame layout and alpha mask from the slot's earlier contents no longer apply to the
    // grabbed pixels.
    record.frameWidth = record.frameHeight = 0;
    std::vector<uint8_t>().swap(store.alphaMasks[slot]);
    // A zero width or height empties the slot instead of making a texture.
    if (width == 0 || height == 0) {
        DeleteSlot(slot);
        return 1;
    }
    // Negative sizes count by their magnitude and are capped to fit the record's 16-bit fields.
    width = std::clamp(std::abs(width), 1, 32767);
    height = std::clamp(std::abs(height), 1, 32767);
    const int32_t limit = PlatformGLMaxTextureSize();
    const int32_t textureWidth = std::min(TextureSide(width), limit);
    const int32_t textureHeight = std::min(TextureSide(height), limit);
    // The grabbed area is cut to the texture, which may be smaller than the request once it is
    // capped at the GL limit.
    width = std::min(width, textureWidth);
    height = std::min(height, textureHeight);
    const bool bgra = renderer->window.bgraSupported;
    PrepareGrabTexture(record, textureWidth, textureHeight, bgra);
    record.texWidth = static_cast<int16_t>(textureWidth);
    record.texHeight = static_cast<int16_t>(textureHeight);
    record.width = static_cast<int16_t>(width);
    record.height = static_cast<int16_t>(height);
    // The used part of the texture: width 100 in a 128-wide texture gives uScale 0.78125.
    record.uScale = static_cast<float>(width) / static_cast<float>(textureWidth);
    record.vScale = static_cast<float>(height) / static_cast<float>(textureHeight);

    const Sprite2D* draw = Draw2D();
    // Only an unrotated grab from a frame buffer with its own alpha can be copied on the GPU;
    // every other case is read back so that it can be turned upright and keyed.
    if (FramebufferAlphaBits() > 0 && (draw == nullptr || draw->orientation == 0)) {
        PlatformGLCopyIntoTexture(0, 0, x, renderer->window.height - y - height, width, height);
    } else {
        // The buffer starts zeroed, so the texture's padding beyond the sprite stays transparent
        // black.
        std::vector<uint8_t> buffer(static_cast<size_t>(textureWidth) * textureHeight * 4, 0);
        GrabIntoBuffer(x, y, width, height, textureWidth, bgra, buffer);
        PlatformGLTextureImage(0, textureWidth, textureHeight, buffer.data(), bgra);
    }
    BindSpriteTexture(-1);
    return 1;
}

void BackgroundFromScreen() {
    OpenGLVirazuze* renderer = Renderer();
    if (!Drawable(renderer)) return;
    BackgroundSlot& background = Textures()->backgrounds[0];
    const int32_t screenWidth = renderer->window.width, screenHeight = renderer->window.height;
    const int32_t limit = PlatformGLMaxTextureSize();
    // The side doubles from 128 until it covers the screen's larger dimension or reaches the GL
    // limit: an 800 × 600 screen gives 1024 and one tile, while a limit of 512 gives 2 × 2 tiles.
    int32_t side = 128;
    while (side < std::max(screenWidth, screenHeight) && side < limit) side *= 2;
    side = std::min(side, limit);
    const int32_t columns = std::min((screenWidth + side - 1) / side, kBackgroundTiles);
    const int32_t rows = std::min((screenHeight + side - 1) / side, kBackgroundTiles);
    for (int32_t column = 0; column < columns; ++column) {
        for (int32_t row = 0; row < rows; ++row) {
            const int32_t tile = column * kBackgroundTiles + row;
            // A tile texture is remade only when it is missing or has another side; otherwise the
            // old texture is reused and overwritten.
            if (background.tiles[tile] == 0 || background.tileTexWidth[tile] != side ||
                background.tileTexHeight[tile] != side) {
                PlatformGLDeleteTexture(background.tiles[tile]);
                background.tiles[tile] = PlatformGLNewTexture();
                PlatformGLBindTexture(background.tiles[tile]);
                PlatformGLTextureRepeat(true);
                PlatformGLTextureFilter(GLFilter::Linear, GLFilter::Linear);
                PlatformGLTextureImage(0, side, side, nullptr, false);
            } else {
                PlatformGLBindTexture(background.tiles[tile]);
            }
            // The tile's part of the screen goes to the top of its texture, as
            // images are stored (upside down, padding below).
            const int32_t left = column * side, top = row * side;
            // Edge tiles take only what is left: with side 512 on 800 × 600, tile (1, 1) holds 288
            // × 88 pixels.
            const int32_t width = std::min(side, screenWidth - left), height = std::min(side, screenHeight - top);
            // Copies into texture rows side − height upward, from frame buffer row screenHeight −
            // top − height (counted from the bottom).
            PlatformGLCopyIntoTexture(0, side - height, left, screenHeight - top - height, width, height);
            background.tileTexWidth[tile] = background.tileTexHeight[tile] = static_cast<int16_t>(side);
            background.tileWidth[tile] = static_cast<int16_t>(width);
            background.tileHeight[tile] = static_cast<int16_t>(height);
        }
    }
    // Tiles beyond the new columns and rows keep their textures but are no longer drawn.
    background.columns = static_cast<uint8_t>(columns);
    background.rows = static_cast<uint8_t>(rows);
    BindSpriteTexture(-1);
}

void DrawBackground(int32_t index) {
    const TextureStore* store = Textures();
    // Indices outside 0 to kBackgroundSlots − 1 and a missing store do nothing.
    if (store != nullptr && index >= 0 && index < kBackgroundSlots) DrawTiles(store->backgrounds[index]);
}

void ClearBackgroundSlot(int32_t index) {
    TextureStore* store = Textures();
    if (store == nullptr || index < 0 || index >= kBackgroundSlots) return;
    BackgroundSlot& background = store->backgrounds[index];
    // Every tile's texture is deleted before the slot is reset to its default (no columns, no
    // rows), so nothing is drawn for it any more.
    for (uint32_t tile : background.tiles) PlatformGLDeleteTexture(tile);
    background = BackgroundSlot{};
}

void SetClearColour(int32_t colour) {
    OpenGLVirazuze* renderer = Renderer();
    if (renderer == nullptr) return;
    // Slot 0 is emptied even for −1, so ClearForNextFrame stops drawing tiles in every case.
    ClearBackgroundSlot(0);
    if (colour == -1) {
        renderer->clearEachFrame = false;
        return;
    }
    renderer->clearEachFrame = true;
    // Without a window only the flag changes; the colour is not passed to GL.
    if (renderer->window.window == nullptr) return;
    const auto bits = static_cast<uint32_t>(colour);
    // Colour 0x00BBGGRR: 0x0000FF00 gives green 1, red and blue 0.
    PlatformGLSetClearColour(static_cast<float>(bits & 0xFF) / 255.0f, static_cast<float>((bits >> 8) & 0xFF) / 255.0f,
                             static_cast<float>((bits >> 16) & 0xFF) / 255.0f, 1.0f);
    PlatformGLClear(true, false);
}

void ClearForNextFrame(OpenGLVirazuze& renderer) {
    if (renderer.window.window == nullptr) return;
    const TextureStore* store = Textures();
    // Without background tiles the frame is cleared by colour (when enabled) and depth (when
    // pending); with tiles, the tiles are drawn in place of the colour clear.
    if (store == nullptr || store->backgrounds[0].columns == 0) {
        PlatformGLClear(renderer.clearEachFrame, renderer.depthClearPending);
    } else {
        PlatformGLClear(false, renderer.depthClearPending);
        DrawTiles(store->backgrounds[0]);
    }
    // A pending depth clear is done on both paths and then dropped.
    renderer.depthClearPending = false;
}
