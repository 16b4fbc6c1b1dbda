// Fuzzes the whole way of an image file to a texture: decode (BMP, PNG or
// JPEG), the transparent fill, the upload buffer, the normal map and the
// mipmap chain; then writes the image as PNG and as BMP and reads both back,
// which must give the same pixels (BMP: opaque ones, the rest keyed).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_input.h"
#include "runtime/gfx2d/bmp_codec.h"
#include "runtime/gfx2d/image_files.h"
#include "runtime/gfx2d/png_codec.h"
#include "runtime/gfx2d/texture_pixels.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetImagePixelLimit(int64_t{1} << 18);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1u << 22) return 0;
    const RegisteredBlock file(data, size);
    ImageBuffer image;
    if (!DecodeImageFile(image, file.Name(), 0x008000FF)) return 0;
    if (!image.alphaFromFile) FillTransparentColours(image);

    // A part chosen by the input's last bytes, and a small largest texture.
    const int32_t x = size > 0 ? data[size - 1] % 8 - 2 : 0;
    const int32_t y = size > 1 ? data[size - 2] % 8 - 2 : 0;
    UploadBuffer buffer;
    if (MakeUploadBuffer(image, x, y, 0, 0, 256, buffer)) {
        Check(buffer.width >= 16 && buffer.height >= 16 && buffer.width <= 256 && buffer.height <= 256, __LINE__);
        Check(buffer.usedWidth <= buffer.width && buffer.usedHeight <= buffer.height, __LINE__);
        if (size % 2 == 0) Check(MakeNormalMap(buffer), __LINE__);
        SquareForMipmaps(buffer);
        Check(buffer.width == buffer.height, __LINE__);
        int levels = 1;
        while (NextMipLevel(buffer)) ++levels;
        Check(buffer.width == 1 && levels <= 9, __LINE__);
    }

    uint8_t* bytes = nullptr;
    int64_t length = 0;
    Check(EncodePng(image, bytes, length), __LINE__);
    ImageBuffer back;
    Check(DecodePngBytes(back, bytes, length, kNoColourKey, "round trip"), __LINE__);
    std::free(bytes);
    Check(back.alphaFromFile && back.width == image.width && back.height == image.height, __LINE__);
    const size_t pixelBytes = static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4;
    Check(std::memcmp(back.pixels, image.pixels, pixelBytes) == 0, __LINE__);

    Check(EncodeBmp(image, bytes, length), __LINE__);
    Check(DecodeBmpBytes(back, bytes, length, kNoColourKey), __LINE__);
    std::free(bytes);
    for (size_t i = 0; i < pixelBytes; i += 4) {
        const uint8_t* was = image.pixels + i;
        const uint8_t keyed[4] = {255, 0, 128, 255};
        Check(std::memcmp(back.pixels + i, was[3] == 255 ? was : keyed, 4) == 0, __LINE__);
    }
    return 0;
}
