/*
 * Loads, saves and unpacks whole image files. Decoding reads the file's bytes and offers them to
 * the BMP, PNG and JPEG decoders in that order. Saving picks the encoder from the name's ending,
 * encodes into memory and writes the result through a temporary file beside the target.
 * ImageFileToPixels resolves a program's name, decodes the file and copies each RGBA pixel into
 * one integer element.
 */
#include "runtime/gfx2d/image_files.h"

#include <cstdlib>
#include <string>

#include "runtime/files/data_pack.h"
#include "runtime/files/file_source.h"
#include "runtime/files/files_state.h"
#include "runtime/files/memory_file.h"
#include "runtime/files/replace_file.h"
#include "runtime/gfx2d/bmp_codec.h"
#include "runtime/gfx2d/jpeg_codec.h"
#include "runtime/gfx2d/png_codec.h"
#include "runtime/gfx2d/texture_pixels.h"
#include "runtime/platform/os_files.h"
#include "runtime/values/last_error.h"
#include "runtime/values/text_commands.h"

namespace {

// Writes the bytes under a new name beside the target and moves that over the
// target once every byte is on the disk; anything short of that removes the
// new file and leaves the target alone.
bool WriteWholeFile(const char* target, const uint8_t* bytes, int64_t size) {
    std::string temporary;
    const PlatformFile file = PlatformCreateFileBeside(target, temporary);
    if (file == kNoFile) return false;
    // Both the full byte count and the sync must succeed; a short write or a failed sync sets
    // written to false, so the temporary file is dropped rather than moved over the target.
    const bool written = PlatformWriteFile(file, bytes, size) == size && PlatformSyncFile(file);
    PlatformCloseFile(file);
    return ReplaceWithFileBeside(temporary, target, written);
}

}  // namespace

// BMP goes first and takes no name. PNG needs a null-terminated copy of the path for its messages,
// because TextView carries a length rather than a terminator. JPEG is tried last, and only when
// All decoders are asked for.
bool DecodeImageFile(ImageBuffer& image, TextView path, int32_t colourKey, ImageDecoders decoders) {
    FileBytes file;
    if (!ReadFileBytes(path, file)) return false;
    if (DecodeBmpBytes(image, file.data, file.size, colourKey)) return true;
    const std::string name(path.text, static_cast<size_t>(path.length));
    if (DecodePngBytes(image, file.data, file.size, colourKey, name.c_str())) return true;
    return decoders == ImageDecoders::All && DecodeJpegBytes(image, file.data, file.size);
}

ImageFileKind ImageFileKindOf(TextView path) {
    if (path.length >= 5 && EndsWithIgnoringCase(path, ".png")) return ImageFileKind::Png;
    if (EndsWithIgnoringCase(path, "jpg")) return ImageFileKind::Jpeg;
    return ImageFileKind::Bmp;
}

bool EncodeImageFile(TextView path, const ImageBuffer& image) {
    OsPath target;
    // Empty names and MemoryFile names fail before anything is encoded. NormalisePath turns the
    // name into the disk path that is actually written.
    if (path.length <= 0 || IsMemoryFileName(path) || !NormalisePath(path, target)) return false;
    uint8_t* bytes = nullptr;
    int64_t size = 0;
    bool encoded = false;
    switch (ImageFileKindOf(path)) {
        case ImageFileKind::Png: encoded = EncodePng(image, bytes, size); break;
        case ImageFileKind::Jpeg: encoded = EncodeJpeg(image, bytes, size); break;
        case ImageFileKind::Bmp: encoded = EncodeBmp(image, bytes, size); break;
    }
    // The write is attempted only after the encoding succeeded. The buffer is freed on every path,
    // and the PNG and JPEG encoders leave it null when they fail.
    const bool saved = encoded && WriteWholeFile(target.text, bytes, size);
    std::free(bytes);
    return saved;
}

bool ImageFileToPixels(TextView name, int32_t colourKey, int32_t& width, int32_t& height,
                       BasicArray<int32_t>& pixels) {
    BasicString resolved;
    // A name that does not resolve records kErrorNoSuchFile. A decode failure later on returns
    // false without recording an error.
    if (!LoadWholeFile(Files().generalResolver, name, resolved, true)) {
        SetLastError(kErrorNoSuchFile);
        return false;
    }
    ImageBuffer image;
    if (!DecodeImageFile(image, resolved, colourKey)) return false;
    if (!image.alphaFromFile) FillTransparentColours(image);
    width = image.width;
    height = image.height;
    // The product is taken in 64 bits so that two large sides do not overflow before the array is
    // sized.
    const int64_t count = int64_t{image.width} * image.height;
    ArrayDim(pixels, static_cast<int32_t>(count));
    // ArrayDim may give back fewer elements than asked for; copying is refused in that case, so
    // the loop never writes past the array.
    if (pixels.count != count) return false;
    // Element i holds pixel i's bytes, the first lowest: 0xAABBGGRR.
    for (int64_t i = 0; i < count; ++i) pixels.data[i] = static_cast<int32_t>(LoadU32(image.pixels + 4 * i));
    return true;
}
