// Image files as a whole: the decoders tried in turn, the encoder chosen by
// the name's ending and its safe save, and the pixels of a file for programs.
// Names are resolved names: a disk path or a MemoryFile name.
#pragma once

#include <cstdint>

#include "runtime/files/byte_reader.h"
#include "runtime/gfx2d/image_buffer.h"
#include "runtime/values/basic_array.h"
#include "runtime/values/string_value.h"

enum class ImageDecoders {
    All,       // BMP, then PNG, then JPEG
    BmpOrPng,  // the font loader's: JPEG is not tried
};

// The first decoder that takes the file wins. JPEG applies no colour key.
bool DecodeImageFile(ImageBuffer& image, TextView path, int32_t colourKey,
                     ImageDecoders decoders = ImageDecoders::All);

enum class ImageFileKind { Png, Jpeg, Bmp };
// By the name's ending, letters in any case: ".png" in a name of at least five
// characters, then "jpg" (no dot needed), else BMP.
ImageFileKind ImageFileKindOf(TextView path);

// Writes the image in the kind its name asks for. The file is written under a
// temporary name in the same folder and moved over the name only when whole,
// so a failed save leaves any earlier file as it was. MemoryFile names and
// images without pixels are never written.
bool EncodeImageFile(TextView path, const ImageBuffer& image);

// The decode of a file for a program: resolves the name (LoadWholeFile),
// decodes it with the colour key, fills transparent colours when the file had
// no alpha, and stores pixel i as element i, 0xAABBGGRR. A name that does not
// resolve records "no such file"; a file no decoder takes just fails.
bool ImageFileToPixels(TextView name, int32_t colourKey, int32_t& width, int32_t& height,
                       BasicArray<int32_t>& pixels);
