// JPEG files over the JPEG library (the 6.2 interface): the decoder and the
// RGB writer. Both work in memory, so packed images decode like disk files.
#pragma once

#include <cstdint>

#include "runtime/gfx2d/image_buffer.h"
#include "runtime/values/string_value.h"

// One component gives (v, v, v, 255), three (r, g, b, 255), four are copied
// as they come (the fourth taken as alpha, and the alpha flag set). Any other
// count logs "JPEG: Channels: %d not supported!\n" and fails. No colour key
// applies. Data that ends early decodes as far as it goes (the library fills
// the rest); library errors fail, with the image released if it was written.
bool DecodeJpeg(ImageBuffer& image, TextView path);
bool DecodeJpegBytes(ImageBuffer& image, const uint8_t* bytes, int64_t size);

// Baseline JPEG at quality 80 of each pixel's red, green and blue. The bytes
// are the caller's to free (std::free); false when the image has no pixels or
// the library fails.
bool EncodeJpeg(const ImageBuffer& image, uint8_t*& bytes, int64_t& size);
