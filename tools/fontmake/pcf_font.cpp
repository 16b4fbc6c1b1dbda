/*
 * Reads a PCF bitmap font, gzip-compressed or plain, whole into memory and turns the glyphs of
 * codes 0 to 255 into one-byte-a-pixel ink arrays. ReadPcfFont first scans the table of contents
 * for the accelerator, metrics, bitmap and encoding tables. It then visits them in that order
 * through one Reader, whose byte order each OpenTable sets from that table's format word. The
 * metrics give each glyph's box, the bitmap data is rewritten so every byte has its leftmost pixel
 * in the high bit, and the encoding table maps each code to an index shared by metrics and
 * bitmaps. PcfInk then answers per-pixel questions measured from the font's ascent line.
 */
#include "tools/fontmake/pcf_font.h"

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <utility>

namespace {

// Table types and format bits of the format.
constexpr uint32_t kAccelerators = 1u << 1;
constexpr uint32_t kMetrics = 1u << 2;
constexpr uint32_t kBitmaps = 1u << 3;
constexpr uint32_t kEncodings = 1u << 5;
constexpr uint32_t kBdfAccelerators = 1u << 8;
// These are format values, compared with a table's format word rather than its type, so 0x100 here
// is the compressed-metrics format and not the BDF accelerators' type.
constexpr uint32_t kCompressedMetrics = 0x100;
constexpr uint32_t kFormatMask = 0xFFFFFF00u;
constexpr uint32_t kByteMsbFirst = 1u << 2;
constexpr uint32_t kBitMsbFirst = 1u << 3;

// A bounds-checked reader over the file's bytes; reads past the end fail
// the whole read rather than the process.
struct Reader {
    // Held by reference, so the byte vector must outlive the reader.
    const std::vector<uint8_t>& bytes;
    size_t at = 0;
    bool msbFirst = false;
    // Sticky: Take never clears it, so one test after a run of reads catches an overrun anywhere
    // in the run, and every later OpenTable reports it.
    bool failed = false;

    // Reads count bytes as an unsigned value, little-endian unless msbFirst: bytes 01 02 give
    // 0x0201, or 0x0102 with msbFirst. Out of range, it returns 0 and leaves at unchanged.
    uint32_t Take(int count) {
        if (at + static_cast<size_t>(count) > bytes.size()) {
            failed = true;
            return 0;
        }
        uint32_t value = 0;
        for (int i = 0; i < count; ++i) {
            const uint32_t byte = bytes[at + static_cast<size_t>(i)];
            value |= msbFirst ? byte << (8 * (count - 1 - i)) : byte << (8 * i);
        }
        at += static_cast<size_t>(count);
        return value;
    }
    int32_t Int32() { return static_cast<int32_t>(Take(4)); }
    // Sign-extends through int16_t, so bytes reading 0xFFFF give -1.
    int32_t Int16() { return static_cast<int16_t>(static_cast<uint16_t>(Take(2))); }
    int32_t Byte() { return static_cast<int32_t>(Take(1)); }
};

struct Table {
    // A type of 0 marks a table not found in the table of contents.
    uint32_t type = 0, format = 0, size = 0, offset = 0;
};

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
    gzFile file = gzopen(path.c_str(), "rb");  // reads plain files as they are
    if (file == nullptr) return false;
    uint8_t piece[65536];
    int got = 0;
    while ((got = gzread(file, piece, sizeof piece)) > 0) bytes.insert(bytes.end(), piece, piece + got);
    // gzread returns -1 on an error, which also ends the loop, so only a clean end of data counts
    // as success.
    const bool ok = got == 0;
    gzclose(file);
    return ok;
}

// Positions the reader at the table's data (after its format word).
bool OpenTable(Reader& reader, const Table& table) {
    reader.at = table.offset;
    // The format word itself is always little-endian; only the data after it takes the byte order
    // its kByteMsbFirst bit names.
    reader.msbFirst = false;
    const uint32_t format = reader.Take(4);
    reader.msbFirst = (format & kByteMsbFirst) != 0;
    // A format word that differs from the table of contents' copy fails the table.
    return !reader.failed && format == table.format;
}

struct Metric {
    int32_t left = 0, right = 0, ascent = 0, descent = 0;
};

}  // namespace

bool ReadPcfFont(const std::string& path, PcfFont& font, std::string& error) {
    // Reset first, so a failed read leaves no glyphs from an earlier font.
    font = PcfFont{};
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes)) {
        error = "cannot read " + path;
        return false;
    }
    Reader reader{bytes};
    if (reader.Take(4) != 0x70636601u) {  // "\1fcp"
        error = path + " is not a compiled X font";
        return false;
    }
    const int32_t tableCount = reader.Int32();
    Table accelerators, metrics, bitmaps, encodings;
    // Each table-of-contents entry is four 32-bit words: type, format, size and offset. A later
    // entry of the same type replaces an earlier one.
    for (int32_t i = 0; i < tableCount && !reader.failed; ++i) {
        Table table;
        table.type = reader.Take(4);
        table.format = reader.Take(4);
        table.size = reader.Take(4);
        table.offset = reader.Take(4);
        if (table.type == kMetrics) metrics = table;
        if (table.type == kBitmaps) bitmaps = table;
        if (table.type == kEncodings) encodings = table;
        // The BDF accelerators are the more exact ones when both are there.
        if (table.type == kBdfAccelerators || (table.type == kAccelerators && accelerators.type == 0)) {
            accelerators = table;
        }
    }
    if (reader.failed || metrics.type == 0 || bitmaps.type == 0 || encodings.type == 0 || accelerators.type == 0) {
        error = path + ": a table is missing";
        return false;
    }

    // The font's ascent and descent: after eight flag bytes.
    if (!OpenTable(reader, accelerators)) return error = path + ": bad accelerators", false;
    reader.Take(4);
    reader.Take(4);
    font.ascent = reader.Int32();
    font.descent = reader.Int32();

    std::vector<Metric> metricList;
    if (!OpenTable(reader, metrics)) return error = path + ": bad metrics", false;
    // Compressed metrics have a 16-bit count and one biased byte a field; otherwise the count is
    // 32-bit and each metric is six 16-bit fields.
    const bool compressed = (metrics.format & kFormatMask) == kCompressedMetrics;
    const int32_t metricCount = compressed ? reader.Int16() : reader.Int32();
    for (int32_t i = 0; i < metricCount && !reader.failed; ++i) {
        Metric metric;
        if (compressed) {
            // Each byte is biased by 0x80: 0x80 reads as 0, 0x7F as -1, 0x85 as 5.
            metric.left = reader.Byte() - 0x80;
            metric.right = reader.Byte() - 0x80;
            reader.Byte();  // advance width
            metric.ascent = reader.Byte() - 0x80;
            metric.descent = reader.Byte() - 0x80;
        } else {
            metric.left = reader.Int16();
            metric.right = reader.Int16();
            reader.Int16();
            metric.ascent = reader.Int16();
            metric.descent = reader.Int16();
            reader.Int16();  // attributes
        }
        metricList.push_back(metric);
    }

    if (!OpenTable(reader, bitmaps)) return error = path + ": bad bitmaps", false;
    const int32_t bitmapCount = reader.Int32();
    std::vector<uint32_t> offsets;
    for (int32_t i = 0; i < bitmapCount && !reader.failed; ++i) offsets.push_back(reader.Take(4));
    // Four data sizes follow the offsets, one for each row padding. The padding in format bits 0
    // and 1 picks the one this file's data uses, and the data begins right after them.
    uint32_t sizes[4] = {};
    for (uint32_t& size : sizes) size = reader.Take(4);
    const uint32_t padding = bitmaps.format & 3;
    const size_t dataStart = reader.at;
    const size_t dataSize = sizes[padding];
    // Equal counts mean offsets has an entry for every metric index, which the encoding loop
    // relies on after checking index against metricList.
    if (reader.failed || bitmapCount != metricCount || dataStart + dataSize > bytes.size()) {
        return error = path + ": bad bitmaps", false;
    }
    // Every bitmap byte read with its leftmost pixel in the high bit and the
    // bytes of a row in order.
    std::vector<uint8_t> data(bytes.begin() + static_cast<std::ptrdiff_t>(dataStart),
                              bytes.begin() + static_cast<std::ptrdiff_t>(dataStart + dataSize));
    const bool bitMsb = (bitmaps.format & kBitMsbFirst) != 0, byteMsb = (bitmaps.format & kByteMsbFirst) != 0;
    // Reverses the bits of each byte: 0x01 becomes 0x80, 0x03 becomes 0xC0.
    if (!bitMsb) {
        for (uint8_t& byte : data) {
            uint8_t turned = 0;
            for (int bit = 0; bit < 8; ++bit) turned = static_cast<uint8_t>(turned | ((byte >> bit & 1) << (7 - bit)));
            byte = turned;
        }
    }
    // The scan unit is 1, 2, 4 or 8 bytes, from format bits 4 and 5.
    const size_t unit = size_t{1} << (bitmaps.format >> 4 & 3);
    // Bytes are swapped only when byte order and bit order disagree. With 4-byte units, ABCD
    // becomes DCBA, and a trailing part-unit is left as it is.
    if (byteMsb != bitMsb && unit > 1) {
        for (size_t at = 0; at + unit <= data.size(); at += unit) {
            for (size_t i = 0; i < unit / 2; ++i) std::swap(data[at + i], data[at + unit - 1 - i]);
        }
    }

    if (!OpenTable(reader, encodings)) return error = path + ": bad encodings", false;
    const int32_t firstColumn = reader.Int16(), lastColumn = reader.Int16();
    const int32_t firstRow = reader.Int16(), lastRow = reader.Int16();
    reader.Int16();  // default character
    // Only one-byte encodings are accepted, whose row range starts at 0; the codes are then
    // clamped to 0 through 255 below.
    if (reader.failed || firstRow != 0 || lastRow < 0 || lastColumn < firstColumn) {
        return error = path + ": bad encodings", false;
    }
    const size_t rowPad = size_t{1} << padding;
    for (int32_t code = std::max(firstColumn, 0); code <= std::min(lastColumn, 255); ++code) {
        // Index entries start 14 bytes in, after the 4-byte format word and five 16-bit header
        // fields. Each entry is 2 bytes, in the table's byte order.
        reader.at = encodings.offset + 14 + static_cast<size_t>(code - firstColumn) * 2;
        const uint32_t index = reader.Take(2);
        if (reader.failed) return error = path + ": bad encodings", false;
        // 0xFFFF marks a code with no glyph, which stays absent.
        if (index == 0xFFFF) continue;
        if (index >= metricList.size()) return error = path + ": bad glyph index", false;
        const Metric& metric = metricList[index];
        PcfGlyph& glyph = font.glyphs[code];
        glyph.present = true;
        glyph.left = metric.left;
        glyph.right = metric.right;
        glyph.ascent = metric.ascent;
        glyph.descent = metric.descent;
        // Negative extents clamp to 0 and leave an empty ink vector.
        const int32_t width = std::max(metric.right - metric.left, 0), height = std::max(metric.ascent + metric.descent, 0);
        const size_t stride = (static_cast<size_t>(width) + 7) / 8;
        // Rows are padded to rowPad bytes. Width 5 needs 1 byte, padded to 4 when padding is 2, so
        // a 10-row glyph needs 40 bytes from its offset.
        const size_t paddedStride = (stride + rowPad - 1) / rowPad * rowPad;
        if (offsets[index] + paddedStride * static_cast<size_t>(height) > data.size()) {
            return error = path + ": bitmap out of range", false;
        }
        glyph.ink.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* row = data.data() + offsets[index] + paddedStride * static_cast<size_t>(y);
            for (int32_t x = 0; x < width; ++x) {
                // Pixel x is bit 7 - x % 8 of byte x / 8, now that every byte is leftmost-high.
                glyph.ink[static_cast<size_t>(y * width + x)] = static_cast<uint8_t>(row[x / 8] >> (7 - x % 8) & 1);
            }
        }
    }
    return true;
}

bool PcfInk(const PcfFont& font, const PcfGlyph& glyph, int32_t x, int32_t y) {
    const int32_t width = glyph.right - glyph.left;
    // gy moves y from the font's top to the glyph's top: font ascent 8 and glyph ascent 6 put
    // glyph row 0 at y = 2.
    const int32_t gx = x - glyph.left, gy = y - (font.ascent - glyph.ascent);
    // Absent glyphs and points outside the glyph's box report no ink, so callers can probe a whole
    // cell.
    if (!glyph.present || gx < 0 || gx >= width || gy < 0 || gy >= glyph.ascent + glyph.descent) return false;
    return glyph.ink[static_cast<size_t>(gy * width + gx)] != 0;
}
