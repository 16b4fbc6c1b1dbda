/*
 * Decodes and encodes JPEG data in memory through the JPEG library, with library errors turned
 * into a long jump back to a plain function that returns false. Each public call allocates a
 * zeroed state record, runs a Run function that holds the setjmp, then destroys the library object
 * and frees buffers according to flags the run has set. Decoded rows are written packed at the
 * tail of the RGBA buffer and widened in place. Encoding copies each row's red, green and blue
 * into a scratch row for the library.
 */
#include "runtime/gfx2d/jpeg_codec.h"

// The library's header needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "runtime/gfx2d/image_files.h"
#include "runtime/host/debug_log.h"

// The standard error manager ends the process; ours jumps back instead. As
// with PNG, the functions between the setjmp and the library are plain, and
// what the clean-up needs lives in a plain record reached through a pointer.

namespace {

// A progressive file may repeat scans without end; real ones have a dozen.
constexpr int kMostScans = 1000;

struct JumpingErrors {
    jpeg_error_mgr manager;  // first, so that the library's pointer is ours too
    jmp_buf jump;
};

// The cast is valid only because manager is the first member of JumpingErrors, so the library's
// err pointer is also the address of the whole record and its jmp_buf.
[[noreturn]] void JumpOnError(j_common_ptr info) { std::longjmp(reinterpret_cast<JumpingErrors*>(info->err)->jump, 1); }
void IgnoreMessage(j_common_ptr) {}

// The library calls this progress monitor while it decodes. Once the scan counter passes
// kMostScans, the decode is abandoned exactly as a library error would abandon it.
void LimitScans(j_common_ptr info) {
    if (info->is_decompressor &&
        reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMostScans) {
        JumpOnError(info);
    }
}

// The library's defaults are filled in first, and then only the exit and message hooks are
// replaced, so no error message is printed and no error ends the process.
void UseJumpingErrors(JumpingErrors& errors) {
    jpeg_std_error(&errors.manager);
    errors.manager.error_exit = JumpOnError;
    errors.manager.output_message = IgnoreMessage;
}

// The record is reached through a pointer so that it stays valid after a long jump. The created
// and sized flags tell the caller which clean-up steps apply, and they start false because the
// record comes from calloc.
struct JpegReadState {
    const uint8_t* bytes;
    unsigned long size;
    ImageBuffer* image;
    jpeg_decompress_struct info;
    JumpingErrors errors;
    jpeg_progress_mgr progress;
    bool created;
    bool sized;
};

// One and three components are packed at the end of the buffer and widened
// from its start; each pixel is read before its first byte is overwritten.
void ExpandToRgba(ImageBuffer& image, int components) {
    // With three components, pixel i is read from count + 3i and written to 4i..4i+3, and 4i+3 <
    // count + 3i + 3 holds while i < count. For example, with 10 pixels, pixel 2 is read from
    // bytes 16..18 and written to bytes 8..11.
    const int64_t count = int64_t{image.width} * image.height;
    uint8_t* out = image.pixels;
    const uint8_t* in = image.pixels + count * (4 - components);
    for (int64_t i = 0; i < count; ++i, in += components, out += 4) {
        const uint8_t r = in[0];
        const uint8_t g = in[components == 3 ? 1 : 0];
        const uint8_t b = in[components == 3 ? 2 : 0];
        out[0] = r;
        out[1] = g;
        out[2] = b;
        out[3] = 255;
    }
}

bool RunJpegDecode(JpegReadState* state) {
    jpeg_decompress_struct* info = &state->info;
    UseJumpingErrors(state->errors);
    info->err = &state->errors.manager;
    // A library error lands here with a nonzero value. The jump buffer must be set before
    // jpeg_create_decompress, because creation itself can fail through error_exit.
    if (setjmp(state->errors.jump) != 0) return false;
    jpeg_create_decompress(info);
    state->created = true;
    state->progress.progress_monitor = LimitScans;
    info->progress = &state->progress;
    // The decoder reads straight from the caller's bytes. The header check can still report a
    // non-OK result without jumping, and that result is turned into false here.
    jpeg_mem_src(info, state->bytes, state->size);
    if (jpeg_read_header(info, TRUE) != JPEG_HEADER_OK) return false;
    // Plain upsampling is chosen before jpeg_calc_output_dimensions, so the output size and
    // component count read below match what the decode will deliver.
    info->do_fancy_upsampling = FALSE;
    jpeg_calc_output_dimensions(info);

    const int components = info->output_components;
    if (components != 1 && components != 3 && components != 4) {
        char line[64];
        std::snprintf(line, sizeof line, "JPEG: Channels: %d not supported!\n", components);
        DebugLog(line);
        return false;
    }
    ImageBuffer& image = *state->image;
    // The size is checked against the allowed limits before decompression starts and before any
    // image memory is taken.
    if (!ImageSizeAllowed(info->output_width, info->output_height)) return false;
    jpeg_start_decompress(info);
    if (!SizeImageBuffer(image, static_cast<int32_t>(info->output_width), static_cast<int32_t>(info->output_height))) {
        return false;
    }
    // From this point, a failure releases the image in DecodeJpegBytes.
    state->sized = true;

    const int64_t rowBytes = int64_t{image.width} * components;
    // Rows are packed at the tail so that ExpandToRgba can widen them in place. With width 10,
    // height 2 and three components, packing starts at byte 20 and each row takes 30 bytes.
    uint8_t* packed = image.pixels + int64_t{image.width} * image.height * (4 - components);
    // jpeg_read_scanlines advances output_scanline, so each pass writes the next row at its own
    // offset within the packed area.
    while (info->output_scanline < info->output_height) {
        JSAMPROW row = packed + int64_t{info->output_scanline} * rowBytes;
        jpeg_read_scanlines(info, &row, 1);
    }
    jpeg_finish_decompress(info);
    if (components != 4) ExpandToRgba(image, components);
    // Four components are left exactly as decoded, and only then is the alpha flag set.
    image.alphaFromFile = components == 4;
    return true;
}

struct JpegWriteState {
    const ImageBuffer* image;
    jpeg_compress_struct info;
    JumpingErrors errors;
    bool created;
    unsigned char* bytes;  // the library's memory destination (malloc)
    unsigned long size;
    uint8_t* row;
};

bool RunJpegEncode(JpegWriteState* state) {
    jpeg_compress_struct* info = &state->info;
    UseJumpingErrors(state->errors);
    info->err = &state->errors.manager;
    // As in the decoder, the jump buffer is set before the compress object is created. After a
    // jump, the state flags decide the clean-up.
    if (setjmp(state->errors.jump) != 0) return false;
    jpeg_create_compress(info);
    state->created = true;
    // The library allocates and grows its own output buffer into state->bytes and state->size.
    // EncodeJpeg takes ownership of it or frees it.
    jpeg_mem_dest(info, &state->bytes, &state->size);

    const ImageBuffer& image = *state->image;
    info->image_width = static_cast<JDIMENSION>(image.width);
    info->image_height = static_cast<JDIMENSION>(image.height);
    info->input_components = 3;
    info->in_color_space = JCS_RGB;
    jpeg_set_defaults(info);
    // The second argument forces baseline-compatible quantisation tables at quality 80.
    jpeg_set_quality(info, 80, TRUE);
    // The scratch row holds width × 3 bytes and is freed by EncodeJpeg whether or not the encode
    // succeeds.
    state->row = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(image.width) * 3));
    if (state->row == nullptr) return false;
    jpeg_start_compress(info, TRUE);
    while (info->next_scanline < info->image_height) {
        const uint8_t* in = image.pixels + int64_t{info->next_scanline} * image.width * 4;
        // Only the first three bytes of each 4-byte pixel are copied, so alpha is dropped from the
        // output.
        for (int32_t x = 0; x < image.width; ++x) std::memcpy(state->row + 3 * x, in + 4 * x, 3);
        JSAMPROW row = state->row;
        jpeg_write_scanlines(info, &row, 1);
    }
    jpeg_finish_compress(info);
    return true;
}

}  // namespace

bool DecodeJpegBytes(ImageBuffer& image, const uint8_t* bytes, int64_t size) {
    if (size < 1) return false;
    // calloc keeps the jmp_buf out of any object with a destructor and starts every flag and
    // pointer at zero.
    auto* state = static_cast<JpegReadState*>(std::calloc(1, sizeof(JpegReadState)));
    if (state == nullptr) return false;
    state->bytes = bytes;
    state->size = static_cast<unsigned long>(size);
    state->image = &image;
    const bool decoded = RunJpegDecode(state);
    // The decompress object is destroyed only if it was created, because a jump can happen before
    // creation.
    if (state->created) jpeg_destroy_decompress(&state->info);
    if (!decoded && state->sized) ReleaseImageBuffer(image);
    std::free(state);
    return decoded;
}

bool DecodeJpeg(ImageBuffer& image, TextView path) {
    FileBytes file;
    return ReadFileBytes(path, file) && DecodeJpegBytes(image, file.data, file.size);
}

bool EncodeJpeg(const ImageBuffer& image, uint8_t*& bytes, int64_t& size) {
    bytes = nullptr;
    size = 0;
    if (image.pixels == nullptr || image.width < 1 || image.height < 1 || image.width > 65500 ||
        image.height > 65500) {
        return false;
    }
    auto* state = static_cast<JpegWriteState*>(std::calloc(1, sizeof(JpegWriteState)));
    if (state == nullptr) return false;
    state->image = &image;
    const bool encoded = RunJpegEncode(state);
    if (state->created) jpeg_destroy_compress(&state->info);
    std::free(state->row);
    // On success the library's buffer passes to the caller; otherwise it is freed here.
    if (encoded) {
        bytes = state->bytes;
        size = static_cast<int64_t>(state->size);
    } else {
        std::free(state->bytes);
    }
    std::free(state);
    return encoded;
}
