/*
 * Works on RGBA byte buffers before they go to GL. It fills in the colours of transparent pixels
 * and picks power-of-two texture sides. It copies a rectangle of an ImageBuffer, upside down, into
 * a zero-padded UploadBuffer, and can turn such a buffer into a normal map. It also shrinks a
 * buffer to a square and then to successive mip levels in place. An UploadBuffer owns a calloc'd
 * or malloc'd block, freed on destruction or by ReleaseUploadBuffer, and MakeUploadBuffer reuses
 * that block when it is large enough. NextMipLevel takes width as the side of a square, so a
 * non-square buffer goes through SquareForMipmaps first.
 */
#include "runtime/gfx2d/texture_pixels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// The largest side accepted for an upload.
constexpr int64_t kMostTextureSide = 32768;

// Four bytes per pixel, rows stored one after another.
uint8_t* PixelAt(uint8_t* pixels, int64_t width, int64_t x, int64_t y) { return pixels + (y * width + x) * 4; }

}  // namespace

void FillTransparentColours(ImageBuffer& image) {
    const int32_t width = image.width;
    const int32_t height = image.height;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* pixel = PixelAt(image.pixels, width, x, y);
            if (pixel[3] != 0) continue;
            int sum[3] = {0, 0, 0};
            int count = 0;
            for (int32_t ny = y - 1; ny <= y + 1; ++ny) {
                for (int32_t nx = x - 1; nx <= x + 1; ++nx) {
                    // Neighbours on the outermost ring of the image are never used. A pixel with
                    // no opaque inner neighbour becomes black; in a 3-wide image only column 1 can
                    // serve as a neighbour.
                    if (nx < 1 || ny < 1 || nx >= width - 1 || ny >= height - 1 || (nx == x && ny == y)) continue;
                    const uint8_t* neighbour = PixelAt(image.pixels, width, nx, ny);
                    if (neighbour[3] == 0) continue;
                    for (int c = 0; c < 3; ++c) sum[c] += neighbour[c];
                    ++count;
                }
            }
            // Only the colour changes; alpha stays 0.
            for (int c = 0; c < 3; ++c) pixel[c] = static_cast<uint8_t>(count > 0 ? sum[c] / count : 0);
        }
    }
}

// Doubles from 16, so the result is at least 16 and never beyond 65536: 1 gives 16, 16 gives 16,
// 17 gives 32 and 100 gives 128.
int32_t TextureSide(int32_t side) {
    int32_t texture = 8;
    do texture *= 2;
    while (texture < side && texture < kMostTextureSide * 2);
    return texture;
}

UploadBuffer::~UploadBuffer() { std::free(pixels); }

// Leaves an empty buffer that can be filled again.
void ReleaseUploadBuffer(UploadBuffer& buffer) {
    std::free(buffer.pixels);
    buffer.pixels = nullptr;
    buffer.capacity = 0;
    buffer.width = buffer.height = buffer.usedWidth = buffer.usedHeight = 0;
}

bool MakeUploadBuffer(const ImageBuffer& image, int32_t x, int32_t y, int32_t w, int32_t h, int32_t maxTextureSize,
                      UploadBuffer& out) {
    // A width or height of 0 means up to the image's right or bottom edge from x or y.
    int64_t width = w == 0 ? int64_t{image.width} - x : w;
    int64_t height = h == 0 ? int64_t{image.height} - y : h;
    if (width < 1 || height < 1) return false;
    // The part is first cut to the GL maximum, then checked against the absolute side limit and
    // the image pixel limit.
    if (width > maxTextureSize) width = maxTextureSize;
    if (height > maxTextureSize) height = maxTextureSize;
    if (width < 1 || height < 1 || width > kMostTextureSide || height > kMostTextureSide ||
        width * height > ImagePixelLimit()) {
        return false;
    }
    const int32_t texWidth = TextureSide(static_cast<int32_t>(width));
    const int32_t texHeight = TextureSide(static_cast<int32_t>(height));
    const size_t bytes = static_cast<size_t>(int64_t{texWidth} * texHeight * 4);
    // The old block is freed only after calloc succeeds, so a failed growth leaves out as it was.
    // A reused block is zeroed so that its padding is transparent.
    if (bytes > out.capacity) {
        auto* block = static_cast<uint8_t*>(std::calloc(bytes, 1));
        if (block == nullptr) return false;
        std::free(out.pixels);
        out.pixels = block;
        out.capacity = bytes;
    } else {
        std::memset(out.pixels, 0, bytes);
    }
    out.width = texWidth;
    out.height = texHeight;
    out.usedWidth = static_cast<int32_t>(width);
    out.usedHeight = static_cast<int32_t>(height);

    // Source pixel (px, py) goes to texel (px - x, y + h - 1 - py): the
    // part's bottom row becomes texture row 0.
    const int64_t firstX = x > 0 ? x : 0;
    const int64_t firstY = y > 0 ? y : 0;
    const int64_t endX = std::min<int64_t>(int64_t{x} + width, image.width);
    const int64_t endY = std::min<int64_t>(int64_t{y} + height, image.height);
    // A part with no pixels inside the image horizontally still succeeds, as an all-zero buffer.
    if (firstX >= endX) return true;
    for (int64_t py = firstY; py < endY; ++py) {
        const uint8_t* from = image.pixels + (py * image.width + firstX) * 4;
        // Example: with y 0 and height 50, source row 0 lands on texel row 49.
        uint8_t* to = PixelAt(out.pixels, texWidth, firstX - x, int64_t{y} + height - 1 - py);
        std::memcpy(to, from, static_cast<size_t>(endX - firstX) * 4);
    }
    return true;
}

bool MakeNormalMap(UploadBuffer& buffer) {
    const int64_t width = buffer.width;
    const int64_t height = buffer.height;
    const size_t bytes = static_cast<size_t>(width * height * 4);
    auto* out = static_cast<uint8_t*>(std::malloc(bytes));
    if (out == nullptr) return false;
    const uint8_t* in = buffer.pixels;
    auto heightAt = [&](int64_t column, int64_t row) {
        // Neighbours wrap around the buffer edges, so the map tiles.
        column = (column + width) % width;
        row = (row + height) % height;
        // Byte 2 (blue) is the height.
        return static_cast<float>(in[(row * width + column) * 4 + 2]) / 255.0f;
    };
    for (int64_t r = 0; r < height; ++r) {
        for (int64_t j = 0; j < width; ++j) {
            const float a = heightAt(j - 1, r + 1), b = heightAt(j, r + 1), c = heightAt(j + 1, r + 1);
            const float d = heightAt(j - 1, r - 1), e = heightAt(j, r - 1), f = heightAt(j + 1, r - 1);
            const float g = heightAt(j - 1, r), k = heightAt(j + 1, r);
            // Sobel gradients over the 3 x 3 neighbourhood, negated so that the normal points away
            // from rising height.
            const float nx = -((c + 2 * k + f) - (a + 2 * g + d));
            const float ny = -((d + 2 * e + f) - (a + 2 * b + c));
            // Normalises (nx, ny, 1).
            const float s = 1.0f / std::sqrt(nx * nx + ny * ny + 1.0f);
            uint8_t* texel = out + (r * width + j) * 4;
            // Maps -1 .. 1 to 0 .. 255; a flat area gives 127, 127, 255.
            texel[0] = static_cast<uint8_t>((nx * s + 1.0f) * 0.5f * 255.0f);
            texel[1] = static_cast<uint8_t>((ny * s + 1.0f) * 0.5f * 255.0f);
            texel[2] = static_cast<uint8_t>((s + 1.0f) * 0.5f * 255.0f);
            // Alpha is kept from the source.
            texel[3] = in[(r * width + j) * 4 + 3];
        }
    }
    std::free(buffer.pixels);
    buffer.pixels = out;
    // The map covers the whole padded buffer, so capacity is now its exact size.
    buffer.capacity = bytes;
    return true;
}

void SquareForMipmaps(UploadBuffer& buffer) {
    uint8_t* p = buffer.pixels;
    // Row by row from the front: every new pixel lies at or before the pair it averages.
    while (buffer.width > buffer.height) {
        const int64_t half = buffer.width / 2;
        for (int64_t r = 0; r < buffer.height; ++r) {
            for (int64_t col = 0; col < half; ++col) {
                const uint8_t* left = PixelAt(p, buffer.width, 2 * col, r);
                uint8_t* to = PixelAt(p, half, col, r);
                // A floor average of two horizontally neighbouring pixels.
                for (int i = 0; i < 4; ++i) to[i] = static_cast<uint8_t>((left[i] + left[4 + i]) >> 1);
            }
        }
        buffer.width = static_cast<int32_t>(half);
    }
    while (buffer.height > buffer.width) {
        const int64_t half = buffer.height / 2;
        for (int64_t r = 0; r < half; ++r) {
            for (int64_t col = 0; col < buffer.width; ++col) {
                const uint8_t* upper = PixelAt(p, buffer.width, col, 2 * r);
                const uint8_t* lower = PixelAt(p, buffer.width, col, 2 * r + 1);
                uint8_t* to = PixelAt(p, buffer.width, col, r);
                // Rows 2r and 2r + 1 are averaged into row r, which never lies after them.
                for (int i = 0; i < 4; ++i) to[i] = static_cast<uint8_t>((upper[i] + lower[i]) >> 1);
            }
        }
        buffer.height = static_cast<int32_t>(half);
    }
}

bool NextMipLevel(UploadBuffer& buffer) {
    const int64_t side = buffer.width;
    // Returns false at side 1 and changes nothing.
    if (side < 2) return false;
    const int64_t half = side / 2;
    uint8_t* p = buffer.pixels;
    // In place: pixel (c, r) of the new level is written at or before the
    // first of its samples, and after every sample of the pixels before it.
    for (int64_t r = 0; r < half; ++r) {
        for (int64_t c = 0; c < half; ++c) {
            const uint8_t* s0 = PixelAt(p, side, 2 * c, 2 * r);
            const bool lastColumn = c == half - 1;
            const bool lastRow = r == half - 1;
            uint8_t value[4];
            for (int i = 0; i < 4; ++i) {
                // Interior pixels weigh four samples 4, 2, 2 and 1 over 9, so four equal inputs
                // keep their value. The last column and last row blend two samples 2 to 1, and the
                // bottom-right pixel copies its first sample.
                if (lastColumn && lastRow) {
                    value[i] = s0[i];
                } else if (lastColumn) {
                    const uint8_t* s3 = PixelAt(p, side, 2 * c, 2 * r + 2);
                    value[i] = static_cast<uint8_t>((2 * s0[i] + s3[i]) / 3);
                } else if (lastRow) {
                    const uint8_t* s1 = PixelAt(p, side, 2 * c + 1, 2 * r);
                    value[i] = static_cast<uint8_t>((2 * s0[i] + s1[i]) / 3);
                } else {
                    const uint8_t* s1 = PixelAt(p, side, 2 * c + 1, 2 * r);
                    const uint8_t* s2 = PixelAt(p, side, 2 * c + 1, 2 * r + 2);
                    const uint8_t* s3 = PixelAt(p, side, 2 * c, 2 * r + 2);
                    value[i] = static_cast<uint8_t>((4 * s0[i] + 2 * s1[i] + 2 * s2[i] + s3[i]) / 9);
                }
            }
            // Index r * half + c never passes 2r * side + 2c, so no sample is overwritten before
            // it is read.
            std::memcpy(PixelAt(p, half, c, r), value, 4);
        }
    }
    buffer.width = buffer.height = static_cast<int32_t>(half);
    return true;
}

