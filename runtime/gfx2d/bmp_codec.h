// BMP files: the run-time's own decoder and the 24-bit writer.
#pragma once

#include <cstdint>

#include "runtime/gfx2d/image_buffer.h"
#include "runtime/values/string_value.h"

// Reads uncompressed BMPs of 1, 4, 8, 16, 24 and 32 bits, bottom-up or
// top-down, with the 12-byte core header or any info header of 16 bytes and
// more (bit fields masks for 16 and 32 bits). Run-length and embedded
// compressions are refused. The palette holds the entries between the info
// header and the pixel data (at most 2^bits); an index beyond them reads as
// black. Every pixel gets alpha 255, then the colour key applies; the alpha
// flag is cleared. False, with the image as it was, for anything else,
// including a file that holds fewer rows than it claims.
bool DecodeBmp(ImageBuffer& image, TextView path, int32_t colourKey);
bool DecodeBmpBytes(ImageBuffer& image, const uint8_t* bytes, int64_t size, int32_t colourKey);

// The 24-bit BMP file of an image (40-byte header, bottom row first): every
// pixel that is not fully opaque is written as the starting sprite key
// (255, 0, 128). The bytes are the caller's to free (std::free); false when
// the image has no pixels or no memory can be had.
bool EncodeBmp(const ImageBuffer& image, uint8_t*& bytes, int64_t& size);
