/*
 * Holds RGBA image memory and the size limits every image is checked against before allocation.
 * The pixel limit is one process-wide value read by ImageSizeAllowed, which SizeImageBuffer
 * consults. Buffers grow only, and otherwise reuse their block after zeroing it.
 */
#include "runtime/gfx2d/image_buffer.h"

#include <cstdlib>
#include <cstring>

namespace {

int64_t gPixelLimit = kDefaultImagePixelLimit;

}  // namespace

ImageBuffer::~ImageBuffer() { std::free(pixels); }

// Zero or negative restores the 64 Mi default.
void SetImagePixelLimit(int64_t pixels) { gPixelLimit = pixels < 1 ? kDefaultImagePixelLimit : pixels; }

int64_t ImagePixelLimit() { return gPixelLimit; }

bool ImageSizeAllowed(int64_t width, int64_t height) {
    // The product is 64-bit: 32767 · 32767 is about 1.07 billion, so the pixel limit is usually
    // the binding check.
    return width >= 1 && height >= 1 && width <= kMaxImageSide && height <= kMaxImageSide &&
           width * height <= gPixelLimit;
}

bool SizeImageBuffer(ImageBuffer& image, int32_t width, int32_t height) {
    if (!ImageSizeAllowed(width, height)) return false;
    const size_t bytes = static_cast<size_t>(int64_t{width} * height * 4);
    if (bytes > image.capacity) {
        // The new block first, so that a refusal leaves the image as it was.
        auto* block = static_cast<uint8_t*>(std::calloc(bytes, 1));
        if (block == nullptr) return false;
        std::free(image.pixels);
        image.pixels = block;
        image.capacity = bytes;
    } else {
        // Zeroes only the bytes in use; capacity never shrinks.
        std::memset(image.pixels, 0, bytes);
    }
    image.width = width;
    image.height = height;
    return true;
}

void ReleaseImageBuffer(ImageBuffer& image) {
    std::free(image.pixels);
    image.pixels = nullptr;
    image.capacity = 0;
    image.width = image.height = 0;
    image.alphaFromFile = true;
}

void ApplyColourKey(ImageBuffer& image, int32_t colourKey) {
    // Example: 0xFF00FF matches pixels with R 255, G 0, B 255; a negative key matches nothing.
    if (colourKey < 0 || colourKey > 0xFFFFFF) return;
    const auto key = static_cast<uint32_t>(colourKey);
    uint8_t* p = image.pixels;
    const int64_t count = int64_t{image.width} * image.height;
    for (int64_t i = 0; i < count; ++i, p += 4) {
        if ((uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16) == key) std::memset(p, 0, 4);
    }
}
