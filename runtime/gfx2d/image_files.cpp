#include "runtime/gfx2d/image_files.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/files/data_pack.h"
#include "runtime/files/file_source.h"
#include "runtime/files/files_state.h"
#include "runtime/files/memory_file.h"
#include "runtime/gfx2d/bmp_codec.h"
#include "runtime/gfx2d/jpeg_codec.h"
#include "runtime/gfx2d/png_codec.h"
#include "runtime/gfx2d/texture_pixels.h"
#include "runtime/platform/os_files.h"
#include "runtime/values/last_error.h"

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EndsWith(TextView text, const char* ending) {
    const auto count = static_cast<int32_t>(std::strlen(ending));
    if (text.length < count) return false;
    for (int32_t i = 0; i < count; ++i) {
        if (Lower(text.text[text.length - count + i]) != ending[i]) return false;
    }
    return true;
}

// Writes the bytes under a new name beside the target and moves that over the
// target once every byte is on the disk; anything short of that removes the
// new file and leaves the target alone.
bool WriteWholeFile(const char* target, const uint8_t* bytes, int64_t size) {
    std::string temporary;
    const PlatformFile file = PlatformCreateFileBeside(target, temporary);
    if (file == kNoFile) return false;
    const bool written = PlatformWriteFile(file, bytes, size) == size && PlatformSyncFile(file);
    PlatformCloseFile(file);
    // An empty directory in the way goes, as a file there would.
    const bool placed = written &&
                        (PlatformPathKind(target) != PathKind::Directory || PlatformRemoveDirectory(target)) &&
                        PlatformMoveFileReplace(temporary.c_str(), target);
    if (!placed) PlatformDeleteFile(temporary.c_str());
    return placed;
}

}  // namespace

bool ReadImageFile(TextView path, ImageFileBytes& bytes) {
    if (path.length <= 0) return false;
    FileSource source;
    if (!FileSourceOpen(source, path)) return false;
    ReadStatus status = ReadStatus::Ok;
    const int32_t size = source.size;
    bytes.data = TakeBytes(source, size, bytes.scratch, status);
    bytes.size = bytes.data != nullptr ? size : 0;
    FileSourceClose(source);  // a memory source's block belongs to its owner and stays
    return bytes.data != nullptr;
}

bool DecodeImageFile(ImageBuffer& image, TextView path, int32_t colourKey, ImageDecoders decoders) {
    ImageFileBytes file;
    if (!ReadImageFile(path, file)) return false;
    if (DecodeBmpBytes(image, file.data, file.size, colourKey)) return true;
    const std::string name(path.text, static_cast<size_t>(path.length));
    if (DecodePngBytes(image, file.data, file.size, colourKey, name.c_str())) return true;
    return decoders == ImageDecoders::All && DecodeJpegBytes(image, file.data, file.size);
}

ImageFileKind ImageFileKindOf(TextView path) {
    if (path.length >= 5 && EndsWith(path, ".png")) return ImageFileKind::Png;
    if (EndsWith(path, "jpg")) return ImageFileKind::Jpeg;
    return ImageFileKind::Bmp;
}

bool EncodeImageFile(TextView path, const ImageBuffer& image) {
    OsPath target;
    if (path.length <= 0 || IsMemoryFileName(path) || !NormalisePath(path, target)) return false;
    uint8_t* bytes = nullptr;
    int64_t size = 0;
    bool encoded = false;
    switch (ImageFileKindOf(path)) {
        case ImageFileKind::Png: encoded = EncodePng(image, bytes, size); break;
        case ImageFileKind::Jpeg: encoded = EncodeJpeg(image, bytes, size); break;
        case ImageFileKind::Bmp: encoded = EncodeBmp(image, bytes, size); break;
    }
    const bool saved = encoded && WriteWholeFile(target.text, bytes, size);
    std::free(bytes);
    return saved;
}

bool ImageFileToPixels(TextView name, int32_t colourKey, int32_t& width, int32_t& height,
                       BasicArray<int32_t>& pixels) {
    BasicString resolved;
    if (!LoadWholeFile(Files().generalResolver, name, resolved, true)) {
        SetLastError(kErrorNoSuchFile);
        return false;
    }
    ImageBuffer image;
    if (!DecodeImageFile(image, resolved, colourKey)) return false;
    if (!image.alphaFromFile) FillTransparentColours(image);
    width = image.width;
    height = image.height;
    const int64_t count = int64_t{image.width} * image.height;
    ArrayDim(pixels, static_cast<int32_t>(count));
    if (pixels.count != count) return false;
    // Element i holds pixel i's bytes, the first lowest: 0xAABBGGRR.
    for (int64_t i = 0; i < count; ++i) pixels.data[i] = static_cast<int32_t>(LoadU32(image.pixels + 4 * i));
    return true;
}
