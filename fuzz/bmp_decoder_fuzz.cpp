// Fuzzes the BMP decoder: the input is a file in memory, read through its
// MemoryFile name like a packed image.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_input.h"
#include "runtime/gfx2d/bmp_codec.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetImagePixelLimit(int64_t{1} << 20);  // a claimed size above this is refused like a huge one
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1u << 22) return 0;
    const RegisteredBlock file(data, size);
    ImageBuffer image;
    if (!DecodeBmp(image, file.Name(), 0x008000FF)) {
        Check(image.pixels == nullptr, __LINE__);
        return 0;
    }
    Check(ImageSizeAllowed(image.width, image.height), __LINE__);
    Check(!image.alphaFromFile, __LINE__);
    // Every pixel is opaque, or keyed to transparent black.
    for (int64_t i = 0; i < int64_t{image.width} * image.height; ++i) {
        const uint8_t* p = image.pixels + 4 * i;
        Check(p[3] == 255 || (p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 0), __LINE__);
    }
    return 0;
}
