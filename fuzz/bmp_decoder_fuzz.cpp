// Fuzzes the BMP decoder (keyed; BMP files carry no alpha of their own).
#include "fuzz/image_decoder_fuzz.h"
#include "runtime/gfx2d/bmp_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return FuzzImageDecoder(data, size, {.fileAlpha = false, .keyed = true},
                            [](ImageBuffer& image, const BasicString& name) { return DecodeBmp(image, name, 0x008000FF); });
}
