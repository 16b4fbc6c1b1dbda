// Fuzzes the PNG decoder (keyed; a PNG file may carry alpha of its own).
#include "fuzz/image_decoder_fuzz.h"
#include "runtime/gfx2d/png_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzImageDecoder(data, size, {.fileAlpha = true, .keyed = true},
                            [](ImageBuffer& image, const BasicString& name) { return DecodePng(image, name, 0x008000FF); });
}
