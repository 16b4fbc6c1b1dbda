// What the image decoders' harnesses share: a small pixel limit (a claimed
// size above it is refused like a huge one), inputs up to 4 MiB read through
// their MemoryFile names like packed images, and the checks every decoded
// image passes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_input.h"
#include "runtime/gfx2d/image_buffer.h"

struct ImageFuzzRules {
    bool fileAlpha;  // the format may carry alpha of its own
    bool keyed;      // the decoder is given a key colour that turns pixels transparent black
};

// Each harness includes this once: its start sets the limit.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetImagePixelLimit(int64_t{1} << 20);
    return 0;
}

// decode(image, name) decodes the named file into image.
template <typename Decode>
int FuzzImageDecoder(const uint8_t* data, size_t size, ImageFuzzRules rules, Decode decode) {
    if (size > 1u << 22) return 0;
    const RegisteredBlock file(data, size);
    ImageBuffer image;
    if (!decode(image, file.Name())) {
        Check(image.pixels == nullptr, __LINE__);
        return 0;
    }
    Check(ImageSizeAllowed(image.width, image.height), __LINE__);
    Check(rules.fileAlpha || !image.alphaFromFile, __LINE__);
    if (image.alphaFromFile) return 0;
    // Without alpha of its own every pixel is opaque, or keyed to transparent black.
    for (int64_t i = 0; i < int64_t{image.width} * image.height; ++i) {
        const uint8_t* p = image.pixels + 4 * i;
        Check(p[3] == 255 || (rules.keyed && p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 0), __LINE__);
    }
    return 0;
}
