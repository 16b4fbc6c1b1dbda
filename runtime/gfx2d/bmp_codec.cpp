/*
 * Decodes and encodes Windows BMP images held in memory or read from a file. ReadLayout checks the
 * file and info headers and fills a BmpLayout; DecodeBmpBytes then checks that the rows fit,
 * builds the palette or channel masks and decodes each row through DecodeRow into top-down 8-bit
 * RGBA, finally applying the colour key. Only uncompressed files and bit-field files at 16 or 32
 * bits are accepted. EncodeBmp writes a 24-bit, bottom-up file with a 40-byte header.
 */
#include "runtime/gfx2d/bmp_codec.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "runtime/files/byte_order.h"
#include "runtime/gfx2d/image_files.h"

namespace {

constexpr int64_t kFileHeaderBytes = 14;
constexpr int64_t kCoreHeaderBytes = 12;
constexpr int64_t kInfoHeaderBytes = 40;  // the masks of bit fields follow it, or sit in larger headers
constexpr uint32_t kCompressionNone = 0;
constexpr uint32_t kCompressionBitFields = 3;
constexpr uint32_t kCompressionAlphaBitFields = 6;

struct BmpLayout {
    int64_t width = 0;
    int64_t height = 0;  // positive; topDown tells the order
    bool topDown = false;
    int32_t bits = 0;
    uint32_t compression = kCompressionNone;
    int64_t paletteStart = 0;
    int32_t paletteEntryBytes = 4;
    int64_t dataOffset = 0;
};

// One channel of a bit-fields pixel, scaled to 0..255 as the 5-5-5 rule does
// (c × 255 / largest, truncated).
struct ChannelMask {
    // Bits of the pixel word belonging to this channel.
    uint32_t mask = 0;
    // Position of the mask's lowest set bit.
    int shift = 0;
    uint32_t largest = 0;  // mask >> shift; 0 for a channel that is not there
};

// Shifts down to the lowest set bit: 0x03E0 gives shift 5 and largest 31.
ChannelMask MakeMask(uint32_t mask) {
    ChannelMask channel;
    channel.mask = mask;
    if (mask == 0) return channel;
    while ((mask >> channel.shift & 1u) == 0) ++channel.shift;
    channel.largest = mask >> channel.shift;
    return channel;
}

uint8_t Scale(uint32_t pixel, const ChannelMask& channel) {
    if (channel.largest == 0) return 0;
    // 64-bit product so that 32-bit masks cannot overflow: green 16 of 31 gives 16 × 255 / 31 =
    // 131.
    return static_cast<uint8_t>(uint64_t{(pixel & channel.mask) >> channel.shift} * 255 / channel.largest);
}

bool ReadLayout(const uint8_t* bytes, int64_t size, BmpLayout& layout) {
    // At least 18 bytes, enough for the signature, the data offset and the header's size field.
    if (size < kFileHeaderBytes + 4 || bytes[0] != 'B' || bytes[1] != 'M') return false;
    layout.dataOffset = LoadU32(bytes + 10);
    const int64_t headerBytes = LoadU32(bytes + 14);
    const uint8_t* header = bytes + kFileHeaderBytes;
    // The 12-byte core header has 16-bit unsigned sizes, is always bottom-up and uses 3-byte
    // palette entries.
    if (headerBytes == kCoreHeaderBytes) {
        if (size < kFileHeaderBytes + kCoreHeaderBytes) return false;
        layout.width = LoadU16(header + 4);
        layout.height = LoadU16(header + 6);
        layout.bits = LoadU16(header + 10);
        layout.paletteEntryBytes = 3;
    } else {
        // The older short headers hold the first fields of the 40-byte one;
        // those they lack count as 0.
        if (headerBytes < 16 || headerBytes > size - kFileHeaderBytes) return false;
        uint8_t info[kInfoHeaderBytes] = {};
        // Headers larger than 40 bytes are read only up to their first 40 bytes.
        std::memcpy(info, header, static_cast<size_t>(headerBytes < kInfoHeaderBytes ? headerBytes : kInfoHeaderBytes));
        layout.width = LoadI32(info + 4);
        layout.height = LoadI32(info + 8);
        layout.bits = LoadU16(info + 14);
        layout.compression = LoadU32(info + 16);
        // A negative height marks rows stored top row first.
        if (layout.height < 0) {
            layout.topDown = true;
            layout.height = -layout.height;  // 64-bit: the most negative height stays in range
        }
    }
    // The palette follows the header; after a bare 40-byte header with bit fields, the 12 or 16
    // mask bytes come first.
    layout.paletteStart = kFileHeaderBytes + headerBytes;
    const bool bitFields =
        layout.compression == kCompressionBitFields || layout.compression == kCompressionAlphaBitFields;
    if (bitFields && headerBytes == kInfoHeaderBytes) {
        layout.paletteStart += layout.compression == kCompressionAlphaBitFields ? 16 : 12;
    }
    // A core header keeps compression 0, so its 16-bit files use the default 5-5-5 masks.
    if (layout.compression != kCompressionNone && !(bitFields && (layout.bits == 16 || layout.bits == 32))) {
        return false;  // run-length, embedded JPEG or PNG, or masks where there are none
    }
    switch (layout.bits) {
        case 1: case 4: case 8: case 16: case 24: case 32: break;
        default: return false;
    }
    // The palette must end before the pixel data, which must start inside the file.
    return layout.paletteStart <= layout.dataOffset && layout.dataOffset <= size &&
           ImageSizeAllowed(layout.width, layout.height);
}

void DecodeRow(const uint8_t* row, const BmpLayout& layout, const uint8_t (*palette)[4], const ChannelMask* masks,
               uint8_t* out) {
    const int64_t width = layout.width;
    for (int64_t x = 0; x < width; ++x, out += 4) {
        const uint8_t* colour = nullptr;
        switch (layout.bits) {
            // 1-bit rows are most significant bit first: x = 10 reads byte 1, bit 5.
            case 1: colour = palette[row[x >> 3] >> (7 - (x & 7)) & 1]; break;
            // The high nibble holds the even pixel.
            case 4: colour = palette[row[x >> 1] >> ((x & 1) != 0 ? 0 : 4) & 15]; break;
            case 8: colour = palette[row[x]]; break;
            case 16: {
                const uint32_t pixel = LoadU16(row + 2 * x);
                out[0] = Scale(pixel, masks[0]);
                out[1] = Scale(pixel, masks[1]);
                out[2] = Scale(pixel, masks[2]);
                break;
            }
            case 24: colour = row + 3 * x; break;
            case 32:
                if (layout.compression == kCompressionNone) {
                    colour = row + 4 * x;
                } else {
                    const uint32_t pixel = LoadU32(row + 4 * x);
                    out[0] = Scale(pixel, masks[0]);
                    out[1] = Scale(pixel, masks[1]);
                    out[2] = Scale(pixel, masks[2]);
                }
                break;
        }
        // File colours are stored blue, green, red and are swapped into RGBA order.
        if (colour != nullptr) {  // blue, green, red
            out[0] = colour[2];
            out[1] = colour[1];
            out[2] = colour[0];
        }
        // Any alpha in the file is ignored; transparency comes only from the colour key.
        out[3] = 255;
    }
}

}  // namespace

bool DecodeBmpBytes(ImageBuffer& image, const uint8_t* bytes, int64_t size, int32_t colourKey) {
    BmpLayout layout;
    if (!ReadLayout(bytes, size, layout)) return false;
    // Rows are padded to 4 bytes: width 10 at 24 bits gives (240 + 31) / 32 × 4 = 32.
    const int64_t rowBytes = (layout.width * layout.bits + 31) / 32 * 4;
    if (rowBytes * layout.height > size - layout.dataOffset) return false;  // fewer rows than it claims

    // Entries beyond those present read as black: a stray index in an
    // otherwise sound file costs one pixel, not the image.
    uint8_t palette[256][4] = {};
    if (layout.bits <= 8) {
        // Only entries that fit between the palette start and the data are read, at most 2^bits:
        // an 8-bit file with room for 64 reads 64.
        const int64_t room = (layout.dataOffset - layout.paletteStart) / layout.paletteEntryBytes;
        const int64_t entries = room < (int64_t{1} << layout.bits) ? room : int64_t{1} << layout.bits;
        for (int64_t i = 0; i < entries; ++i) {
            // Entries keep the file's blue-green-red order, which DecodeRow swaps; the fourth byte
            // stays 0.
            std::memcpy(palette[i], bytes + layout.paletteStart + i * layout.paletteEntryBytes, 3);
        }
    }
    // Default 5-5-5 masks for 16-bit files without bit fields.
    ChannelMask masks[3] = {MakeMask(0x7C00), MakeMask(0x03E0), MakeMask(0x001F)};
    if (layout.compression != kCompressionNone) {
        // After a 40-byte header or inside a larger one: at the same place.
        constexpr int64_t kMasks = kFileHeaderBytes + kInfoHeaderBytes;
        if (kMasks + 12 > layout.dataOffset) return false;
        for (int i = 0; i < 3; ++i) masks[i] = MakeMask(LoadU32(bytes + kMasks + 4 * i));
    }

    if (!SizeImageBuffer(image, static_cast<int32_t>(layout.width), static_cast<int32_t>(layout.height))) {
        return false;
    }
    const int64_t height = layout.height;
    for (int64_t y = 0; y < height; ++y) {
        // Output row 0 is the top; bottom-up files are read from their last stored row.
        const int64_t fileRow = layout.topDown ? y : height - 1 - y;
        DecodeRow(bytes + layout.dataOffset + fileRow * rowBytes, layout, palette, masks,
                  image.pixels + y * layout.width * 4);
    }
    ApplyColourKey(image, colourKey);
    image.alphaFromFile = false;
    return true;
}

bool DecodeBmp(ImageBuffer& image, TextView path, int32_t colourKey) {
    FileBytes file;
    return ReadFileBytes(path, file) && DecodeBmpBytes(image, file.data, file.size, colourKey);
}

bool EncodeBmp(const ImageBuffer& image, uint8_t*& bytes, int64_t& size) {
    bytes = nullptr;
    size = 0;
    if (image.pixels == nullptr || image.width < 1 || image.height < 1) return false;
    // 24-bit rows are padded to 4 bytes: width 5 gives 15 → 16.
    const int64_t rowBytes = (int64_t{image.width} * 3 + 3) / 4 * 4;
    const int64_t total = kFileHeaderBytes + kInfoHeaderBytes + rowBytes * image.height;
    if (total > INT32_MAX) return false;  // the header's size field
    // calloc leaves every unset header field (compression, palette counts) zero; on success the
    // caller owns the buffer.
    auto* out = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(total), 1));
    if (out == nullptr) return false;
    out[0] = 'B';
    out[1] = 'M';
    StoreU32(out + 2, static_cast<uint32_t>(total));
    StoreU32(out + 10, kFileHeaderBytes + kInfoHeaderBytes);
    uint8_t* info = out + kFileHeaderBytes;
    StoreU32(info, kInfoHeaderBytes);
    StoreU32(info + 4, static_cast<uint32_t>(image.width));
    StoreU32(info + 8, static_cast<uint32_t>(image.height));  // positive: bottom row first
    info[12] = 1;                                            // planes
    info[14] = 24;                                           // bits
    StoreU32(info + 24, 10000);                              // pixels per metre
    StoreU32(info + 28, 10000);
    uint8_t* row = info + kInfoHeaderBytes;
    for (int64_t y = image.height - 1; y >= 0; --y, row += rowBytes) {
        const uint8_t* in = image.pixels + y * image.width * 4;
        uint8_t* pixel = row;
        for (int32_t x = 0; x < image.width; ++x, in += 4, pixel += 3) {
            // Any pixel with alpha below 255 is written as red 255, green 0, blue 128 instead of
            // its colour.
            const bool opaque = in[3] == 255;
            pixel[0] = opaque ? in[2] : 128;
            pixel[1] = opaque ? in[1] : 0;
            pixel[2] = opaque ? in[0] : 255;
        }
    }
    bytes = out;
    size = total;
    return true;
}
