// PNG files over the PNG library: the decoder and the RGBA writer.
#pragma once

#include <cstdint>

#include "runtime/gfx2d/image_buffer.h"
#include "runtime/values/string_value.h"

// Palette, grey and RGB images (with or without a transparency chunk, any bit
// depth, interlaced or not) arrive as 8-bit channels: grey g as (g, g, g, 255),
// RGB as (r, g, b, 255) or, matching the colour key, (0, 0, 0, 0), RGBA as it
// is. The alpha flag is set only for four channels. Grey with alpha fails
// without a word. Library errors, truncated data and images whose compressed
// data could not hold their claimed size fail; the image is then released.
bool DecodePng(ImageBuffer& image, TextView path, int32_t colourKey);
// The same over bytes in memory; name is only for the messages.
bool DecodePngBytes(ImageBuffer& image, const uint8_t* bytes, int64_t size, int32_t colourKey, const char* name);

// The PNG file of an image: 8-bit RGBA, not interlaced, rows top first. The
// bytes are the caller's to free (std::free); false when the image has no
// pixels, the library fails or no memory can be had.
bool EncodePng(const ImageBuffer& image, uint8_t*& bytes, int64_t& size);
