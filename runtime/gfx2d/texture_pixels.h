// The texture store's pixel work, apart from GL: the transparent-colour fill,
// the upload buffer (power-of-two sides, the image upside down), the normal
// map and the mipmap chain. The window side only hands the results to GL.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/gfx2d/image_buffer.h"

// Every pixel with alpha 0 takes, per colour channel, the truncated average
// over its 8 neighbours that lie strictly inside the image (not in the first
// or last row or column) and have alpha other than 0; none: R, G, B become 0.
// Alpha stays 0, so a filled pixel never counts for another.
void FillTransparentColours(ImageBuffer& image);

// The smallest texture side for an image side: 8 doubled until it is at least
// the side, so never below 16.
int32_t TextureSide(int32_t side);

// The pixels for one texture, texture row 0 first.
struct UploadBuffer {
    uint8_t* pixels = nullptr;  // width × height × 4 bytes, RGBA
    int32_t width = 0;          // texture sides (powers of two)
    int32_t height = 0;
    int32_t usedWidth = 0;  // the part of the image it holds, after clamping
    int32_t usedHeight = 0;
    size_t capacity = 0;  // bytes owned at pixels

    UploadBuffer() = default;
    UploadBuffer(const UploadBuffer&) = delete;
    UploadBuffer& operator=(const UploadBuffer&) = delete;
    ~UploadBuffer();
};
void ReleaseUploadBuffer(UploadBuffer& buffer);

// The buffer for the image's part from (x, y), w × h pixels (0 for "to the
// image's edge"), each side clamped to maxTextureSize: transparent black,
// with the part stored upside down (its bottom row is texture row 0) and its
// pixels outside the image left transparent. False when a side is below 1,
// a texture side would exceed 32768, the part has more pixels than the image
// limit, or no memory can be had. The buffer's memory is reused when large
// enough.
bool MakeUploadBuffer(const ImageBuffer& image, int32_t x, int32_t y, int32_t w, int32_t h, int32_t maxTextureSize,
                      UploadBuffer& out);

// Turns the buffer into a normal map of its blue bytes taken as heights,
// wrapping at all four edges; alpha unchanged. False (the buffer as it was)
// when no memory can be had.
bool MakeNormalMap(UploadBuffer& buffer);

// The mipmap chain, made in the buffer itself after level 0 of the plain
// texture was uploaded from it:
//     SquareForMipmaps(buffer);
//     int level = 0;
//     do Upload(level++, buffer.pixels, buffer.width, buffer.height);
//     while (NextMipLevel(buffer));
// Squaring halves the longer side by averaging neighbours, (a + b) >> 1.
void SquareForMipmaps(UploadBuffer& buffer);
// Replaces the square level in the buffer with the next, half as wide; false
// (the buffer unchanged) after the 1 × 1 level.
bool NextMipLevel(UploadBuffer& buffer);
