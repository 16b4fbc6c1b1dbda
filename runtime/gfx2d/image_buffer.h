// ImageBuffer: a decoded image as RGBA bytes, rows top first, and the checks
// that every image size passes before memory is taken for it.
#pragma once

#include <cstddef>
#include <cstdint>

struct ImageBuffer {
    bool alphaFromFile = true;  // the pixels carry the file's own alpha
    int32_t width = 0;
    int32_t height = 0;
    uint8_t* pixels = nullptr;  // width × height × 4 bytes: R, G, B, A
    size_t capacity = 0;        // bytes owned at pixels

    ImageBuffer() = default;
    ImageBuffer(const ImageBuffer&) = delete;
    ImageBuffer& operator=(const ImageBuffer&) = delete;
    ~ImageBuffer();
};

// A colour key is 0x00BBGGRR; kNoColourKey (or any value outside 0 to
// 0xFFFFFF) matches no pixel.
inline constexpr int32_t kNoColourKey = -1;
// The largest width or height of an image.
inline constexpr int32_t kMaxImageSide = 32767;
// 64 Mi pixels: 256 MiB of RGBA, far beyond any sprite or background.
inline constexpr int64_t kDefaultImagePixelLimit = int64_t{64} << 20;

// The most pixels one image may have; a limit below 1 restores the default.
void SetImagePixelLimit(int64_t pixels);
int64_t ImagePixelLimit();

// True when an image of that size may be made: both sides from 1 to
// kMaxImageSide and at most the pixel limit.
bool ImageSizeAllowed(int64_t width, int64_t height);

// Sizes the image to width × height, zeroed, reusing its memory when the
// capacity suffices. False, with the image as it was, when the size is not
// allowed or no memory can be had. The alpha flag is left as it is.
bool SizeImageBuffer(ImageBuffer& image, int32_t width, int32_t height);
// Frees the pixels: flag true, sizes 0, no pixels.
void ReleaseImageBuffer(ImageBuffer& image);

// Every pixel whose R | G << 8 | B << 16 equals the key becomes 0, 0, 0, 0.
void ApplyColourKey(ImageBuffer& image, int32_t colourKey);
