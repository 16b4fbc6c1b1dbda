// Fuzzes the JPEG decoder (no key; the decoder reports any alpha it keeps).
#include "fuzz/image_decoder_fuzz.h"
#include "runtime/gfx2d/jpeg_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzImageDecoder(data, size, {.fileAlpha = true, .keyed = false},
                            [](ImageBuffer& image, const BasicString& name) { return DecodeJpeg(image, name); });
}
