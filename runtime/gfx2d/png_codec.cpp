#include "runtime/gfx2d/png_codec.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/gfx2d/image_files.h"

// The library reports errors by a long jump back into the function that
// called it. The functions it jumps through and into below are plain: no
// object with a destructor is alive between the setjmp and any library call,
// and everything the clean-up needs after a jump lives in a plain record
// reached through a pointer.

namespace {

// Deflate cannot pack more than 1032 bytes into one, so compressed data this
// many times smaller than the rows it claims is a lie, refused before the
// image's memory is taken.
constexpr int64_t kMostDeflateRatio = 1032;
// The ancillary chunks that play no part in the pixels: skipped unread.
// The library takes a text chunk's claimed length into memory before it
// reads it, so a few bytes claiming 2 GiB of text would otherwise get it.
constexpr png_byte kIgnoredChunks[] = "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0pHYs\0"
                                      "sBIT\0sCAL\0sPLT\0sRGB\0sTER\0tEXt\0tIME\0zTXt";
constexpr int kIgnoredChunkCount = 18;
constexpr size_t kMostChunkBytes = size_t{8} << 20;

struct PngReadState {
    const uint8_t* bytes;
    size_t size;
    size_t position;
    const char* name;
    ImageBuffer* image;
    int32_t colourKey;
    png_structp png;
    png_infop info;
    png_bytep* rows;
    bool sized;  // the image's memory has been written to
};

[[noreturn]] void JumpOnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void IgnoreWarning(png_structp, png_const_charp) {}

void ReadFromMemory(png_structp png, png_bytep out, size_t count) {
    auto* state = static_cast<PngReadState*>(png_get_io_ptr(png));
    if (count > state->size - state->position) png_error(png, "read past the end of the data");
    std::memcpy(out, state->bytes + state->position, count);
    state->position += count;
}

// Grey g and RGB packed at the end of the buffer become RGBA from its start;
// each pixel is read before its first byte is overwritten.
void ExpandToRgba(ImageBuffer& image, int channels, int32_t colourKey) {
    const int64_t count = int64_t{image.width} * image.height;
    uint8_t* out = image.pixels;
    const uint8_t* in = image.pixels + count * (4 - channels);
    const bool keyed = channels == 3 && colourKey >= 0 && colourKey <= 0xFFFFFF;
    const auto key = static_cast<uint32_t>(colourKey);
    for (int64_t i = 0; i < count; ++i, in += channels, out += 4) {
        const uint8_t r = in[0];
        const uint8_t g = in[channels == 3 ? 1 : 0];
        const uint8_t b = in[channels == 3 ? 2 : 0];
        if (keyed && (uint32_t{r} | uint32_t{g} << 8 | uint32_t{b} << 16) == key) {
            out[0] = out[1] = out[2] = out[3] = 0;
        } else {
            out[0] = r;
            out[1] = g;
            out[2] = b;
            out[3] = 255;
        }
    }
}

// True when decoded; on a library error the image may be partly written.
bool RunPngDecode(PngReadState* state) {
    state->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, state, JumpOnError, IgnoreWarning);
    if (state->png == nullptr) return false;
    state->info = png_create_info_struct(state->png);
    if (state->info == nullptr) return false;
    if (setjmp(png_jmpbuf(state->png)) != 0) return false;

    png_structp png = state->png;
    png_infop info = state->info;
    png_set_read_fn(png, state, ReadFromMemory);
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kIgnoredChunks, kIgnoredChunkCount);
    png_set_chunk_malloc_max(png, state->size > kMostChunkBytes ? state->size : kMostChunkBytes);
    png_read_info(png, info);

    png_set_expand(png);  // palette to RGB, grey below 8 bits to 8, transparency to alpha
    png_set_strip_16(png);
    png_set_packing(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int channels = png_get_channels(png, info);
    const int depth = png_get_bit_depth(png, info);
    const int colourType = png_get_color_type(png, info);
    if (channels != 1 && channels != 3 && channels != 4) return false;
    if (depth != 8) {
        std::printf("File %s has bit depth %d.\n", state->name, depth);
        std::printf("Only bit depth of 8 is supported.");
        std::fflush(stdout);
        return false;
    }
    if (colourType != PNG_COLOR_TYPE_GRAY && colourType != PNG_COLOR_TYPE_RGB &&
        colourType != PNG_COLOR_TYPE_RGB_ALPHA) {
        std::printf("File %s has unsupported color type.\n", state->name);
        std::printf("Types GRAY, RGB and RGB_ALPHA are supported.");
        std::fflush(stdout);
        return false;
    }
    const int64_t rowBytes = int64_t{width} * channels;
    if (static_cast<int64_t>(png_get_rowbytes(png, info)) != rowBytes) return false;
    if (!ImageSizeAllowed(width, height) ||
        static_cast<int64_t>(height) * rowBytes > static_cast<int64_t>(state->size) * kMostDeflateRatio) {
        return false;
    }
    ImageBuffer& image = *state->image;
    if (!SizeImageBuffer(image, static_cast<int32_t>(width), static_cast<int32_t>(height))) return false;
    state->sized = true;

    state->rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
    if (state->rows == nullptr) return false;
    png_bytep packed = image.pixels + int64_t{width} * height * (4 - channels);
    for (png_uint_32 y = 0; y < height; ++y) state->rows[y] = packed + y * rowBytes;
    png_read_image(png, state->rows);

    if (channels != 4) ExpandToRgba(image, channels, state->colourKey);
    image.alphaFromFile = channels == 4;
    return true;
}

struct PngWriteState {
    const ImageBuffer* image;
    uint8_t* bytes;
    size_t size;
    size_t capacity;
    png_structp png;
    png_infop info;
};

void WriteToMemory(png_structp png, png_bytep data, size_t count) {
    auto* state = static_cast<PngWriteState*>(png_get_io_ptr(png));
    if (count > state->capacity - state->size) {
        size_t capacity = state->capacity < 4096 ? 4096 : state->capacity;
        while (count > capacity - state->size) capacity *= 2;
        auto* grown = static_cast<uint8_t*>(std::realloc(state->bytes, capacity));
        if (grown == nullptr) png_error(png, "out of memory");
        state->bytes = grown;
        state->capacity = capacity;
    }
    std::memcpy(state->bytes + state->size, data, count);
    state->size += count;
}

void FlushNothing(png_structp) {}

bool RunPngEncode(PngWriteState* state) {
    state->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, state, JumpOnError, IgnoreWarning);
    if (state->png == nullptr) return false;
    state->info = png_create_info_struct(state->png);
    if (state->info == nullptr) return false;
    if (setjmp(png_jmpbuf(state->png)) != 0) return false;

    png_structp png = state->png;
    const ImageBuffer& image = *state->image;
    png_set_write_fn(png, state, WriteToMemory, FlushNothing);
    png_set_IHDR(png, state->info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, state->info);
    for (int32_t y = 0; y < image.height; ++y) png_write_row(png, image.pixels + int64_t{y} * image.width * 4);
    png_write_end(png, state->info);
    return true;
}

}  // namespace

bool DecodePngBytes(ImageBuffer& image, const uint8_t* bytes, int64_t size, int32_t colourKey, const char* name) {
    if (size < 4 || std::memcmp(bytes + 1, "PNG", 3) != 0) return false;
    PngReadState state{bytes, static_cast<size_t>(size), 0, name, &image, colourKey, nullptr, nullptr, nullptr, false};
    const bool decoded = RunPngDecode(&state);
    std::free(state.rows);
    png_destroy_read_struct(&state.png, state.info != nullptr ? &state.info : nullptr, nullptr);
    if (!decoded && state.sized) ReleaseImageBuffer(image);
    return decoded;
}

bool DecodePng(ImageBuffer& image, TextView path, int32_t colourKey) {
    FileBytes file;
    if (!ReadFileBytes(path, file)) return false;
    const std::string name(path.text, static_cast<size_t>(path.length));
    return DecodePngBytes(image, file.data, file.size, colourKey, name.c_str());
}

bool EncodePng(const ImageBuffer& image, uint8_t*& bytes, int64_t& size) {
    bytes = nullptr;
    size = 0;
    if (image.pixels == nullptr || image.width < 1 || image.height < 1) return false;
    PngWriteState state{&image, nullptr, 0, 0, nullptr, nullptr};
    const bool encoded = RunPngEncode(&state);
    png_destroy_write_struct(&state.png, state.info != nullptr ? &state.info : nullptr);
    if (!encoded) {
        std::free(state.bytes);
        return false;
    }
    bytes = state.bytes;
    size = static_cast<int64_t>(state.size);
    return true;
}
