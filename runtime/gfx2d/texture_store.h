// The texture store: 65,537 numbered slots holding every image the run-time
// shows: sprites (0 to 65503), the 32 fonts (65504 + n) and the textures of 3D
// models; beside them eight background slots of full-screen tiles. Images
// are stored upside down in power-of-two textures (sides from 16), sprites
// with a mipmapped copy, fonts with nearest filtering.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/values/basic_array.h"
#include "runtime/values/string_value.h"

inline constexpr int32_t kSlotCount = 65537;
inline constexpr int32_t kSpriteSlots = 65504;     // sprites: 0 .. 65503
inline constexpr int32_t kFontSlotBase = 65504;    // font f: 65504 + f
inline constexpr int32_t kFontSlots = 32;
inline constexpr int32_t kScreenSaveSlot = 65503;  // the screen kept while an emulated target draws
inline constexpr int32_t kBackgroundSlots = 8;
inline constexpr int32_t kBackgroundTiles = 8;  // per side
inline constexpr int32_t kStartSpriteKey = 0x008000FF;  // red 255, green 0, blue 128

struct TextureRecord {
    uint32_t texture = 0;     // the plain copy's GL name; 0: none
    uint32_t mipTexture = 0;  // the mipmapped copy's GL name; 0: none
    float uScale = 0;         // image width / texture width
    float vScale = 0;         // image height / texture height
    int16_t texWidth = 0, texHeight = 0;  // -1 after deletion
    int16_t width = 0, height = 0;        // the image's size; width 0: empty
    int16_t frameWidth = 0, frameHeight = 0;  // animation frames; 0: none
};

struct BackgroundSlot {
    uint32_t tiles[kBackgroundTiles * kBackgroundTiles] = {};  // index column * 8 + row
    int16_t tileTexWidth[kBackgroundTiles * kBackgroundTiles] = {};
    int16_t tileTexHeight[kBackgroundTiles * kBackgroundTiles] = {};
    int16_t tileWidth[kBackgroundTiles * kBackgroundTiles] = {};
    int16_t tileHeight[kBackgroundTiles * kBackgroundTiles] = {};
    uint8_t columns = 0, rows = 0;  // 0 columns: empty
};

struct TextureStore {
    TextureRecord records[kSlotCount];
    std::vector<uint8_t> alphaMasks[kSlotCount];  // for pixel-exact collision, made on first use
    int32_t spriteKey = kStartSpriteKey;  // colour key of sprite and image loads
    int32_t fontKey = 0;                  // colour key of font loads
    BackgroundSlot backgrounds[kBackgroundSlots];
    std::vector<uint8_t> grabScratch;     // screen grabs; only grows
    int32_t framebufferAlphaBits = -1;    // asked of GL once
};

// The renderer's store; null before the renderer exists.
TextureStore* Textures();
// Makes the store (with the renderer) and releases it (GL objects first).
void CreateTextureStore();
void ReleaseTextureStore();

struct ImageBuffer;

// The sides of an uploaded texture and the size of the image part it holds
// (cut to the GL's largest texture).
struct UploadedTexture {
    int32_t texWidth = 0, texHeight = 0;
    int32_t width = 0, height = 0;
};
// Uploads the image's part from (x, y), w x h (0: to the image's edge), into
// the texture (a new one when it is 0), and into a mipmapped copy when
// mipTexture is given; a normal map of it when asked; nearest filtering or
// linear. False when the part is empty or no memory can be had.
bool UploadTexture(const ImageBuffer& image, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t& texture,
                   uint32_t* mipTexture, bool normalMap, bool nearest, UploadedTexture& uploaded);
// Puts an image into a slot: a sprite gets a mipmapped copy and linear
// filtering, a font slot a plain texture with nearest filtering. False leaves
// the slot empty.
bool PutImageInSlot(int32_t slot, const ImageBuffer& image, bool normalMap);

// A slot that exists in the store. Other numbers are refused by every
// command (last error 7) without touching memory.
bool CheckSlot(int32_t slot);
// Empties a slot: its textures and alpha mask go; the frame size stays.
void DeleteSlot(int32_t slot);

void SpriteSize(int32_t slot, int32_t& width, int32_t& height);
uint32_t SpriteTextureName(int32_t slot);
// Both colour keys (0x00BBGGRR; -1: none).
void SetColourKey(int32_t colour);
void SpriteSetFrameSize(int32_t slot, int32_t frameWidth, int32_t frameHeight);
// The highest empty sprite slot (65503 downwards) or font slot (31 downwards); -1 when none.
int32_t SpriteFindFree();
int32_t FontFindFree();
