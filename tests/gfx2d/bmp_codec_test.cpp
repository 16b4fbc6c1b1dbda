/*
 * Tests the BMP decoder and encoder by building BMP files byte by byte and checking the RGBA they
 * decode to. BmpLayout holds the header fields, palette, masks and rows; BmpFile serialises it,
 * and PackRow produces the padded rows. MakeLayout fills a 5 × 3 layout and, through its Fixture
 * out-parameter, the value stored at each pixel and the RGBA that value must give; Expected turns
 * that into the text form PixelTexts gives a decoded image. BmpTest::Decode runs every decode
 * twice, from a file on disk and from a registered memory block, and requires both to agree.
 */
#include "runtime/gfx2d/bmp_codec.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "image_fixture.h"
#include "support/memory_block.h"
#include "support/temp_dir.h"

namespace {

// A BMP file written field by field.
struct BmpLayout {
    uint32_t headerBytes = 40;  // 12: the core header; others: the info header's fields, cut or padded
    int32_t width = 0;
    int32_t height = 0;  // negative: top-down
    int bits = 24;
    uint32_t compression = 0;
    Bytes palette;  // as stored: 3 bytes an entry after a core header, else 4
    Bytes masks;    // red, green, blue masks of bit fields
    Bytes rows;     // pixel rows in file order
};

// Writes the 14-byte file header ('BM', total size, a zero reserved field, pixel-data offset),
// then the info header, palette and rows. For a 40-byte header with no palette or masks the offset
// is 14 + 40 = 54, as the writer test expects.
Bytes BmpFile(const BmpLayout& layout) {
    Bytes header;
    PutU32(header, layout.headerBytes);
    // The core header has 16-bit width, height, planes and bits, so 4 + 4 × 2 = 12 bytes; a
    // negative height cannot be kept here.
    if (layout.headerBytes == 12) {
        PutU16(header, static_cast<uint32_t>(layout.width));
        PutU16(header, static_cast<uint32_t>(layout.height));
        PutU16(header, 1);
        PutU16(header, static_cast<uint32_t>(layout.bits));
    } else {
        // Size, width, height, planes, bits, compression and the five zero fields come to exactly
        // 40 bytes.
        PutU32(header, static_cast<uint32_t>(layout.width));
        PutU32(header, static_cast<uint32_t>(layout.height));
        PutU16(header, 1);
        PutU16(header, static_cast<uint32_t>(layout.bits));
        PutU32(header, layout.compression);
        for (int i = 0; i < 5; ++i) PutU32(header, 0);  // image size, resolutions, colours used and important
        // A shorter header keeps only its leading fields; for example, 16 bytes stops just after
        // the bit count.
        header.resize(layout.headerBytes < 40 ? layout.headerBytes : 40);
        // Headers from 52 bytes on hold the masks; the 40-byte one has them after it.
        if (layout.headerBytes >= 52) header.insert(header.end(), layout.masks.begin(), layout.masks.end());
        // Pads with zeros up to headerBytes: 52 is exactly 40 plus three masks, 56 adds a zero
        // fourth mask, and 108 or 124 are zero beyond that.
        header.resize(layout.headerBytes, 0);
        // An empty masks vector adds nothing, so a plain 40-byte header stays 40 bytes.
        if (layout.headerBytes == 40) header.insert(header.end(), layout.masks.begin(), layout.masks.end());
    }
    // The offset counts masks stored after a 40-byte header, because they were appended to header
    // above.
    const uint32_t offset = static_cast<uint32_t>(14 + header.size() + layout.palette.size());
    Bytes file = {'B', 'M'};
    PutU32(file, static_cast<uint32_t>(offset + layout.rows.size()));
    PutU32(file, 0);
    PutU32(file, offset);
    file.insert(file.end(), header.begin(), header.end());
    file.insert(file.end(), layout.palette.begin(), layout.palette.end());
    file.insert(file.end(), layout.rows.begin(), layout.rows.end());
    return file;
}

// Packs one row of values, each `bits` wide, the first in the highest bits of
// its byte, and pads the row to a multiple of 4 bytes.
Bytes PackRow(const std::vector<uint32_t>& values, int bits) {
    Bytes row;
    if (bits < 8) {
        row.assign((values.size() * static_cast<size_t>(bits) + 7) / 8, 0);
        for (size_t i = 0; i < values.size(); ++i) {
            const size_t bit = i * static_cast<size_t>(bits);
            row[bit / 8] = static_cast<uint8_t>(row[bit / 8] | values[i] << (8 - bits - bit % 8));
        }
    } else {
        for (uint32_t v : values) {
            // Wider values are stored low byte first and truncated to bits / 8 bytes, so 24 bits
            // drops the top byte.
            for (int b = 0; b < bits / 8; ++b) row.push_back(static_cast<uint8_t>(v >> (8 * b)));
        }
    }
    // Five 24-bit pixels are 15 bytes, rounded up to 16.
    row.resize((row.size() + 3) / 4 * 4, 0);
    return row;
}

// A logical image: the value stored for pixel (x, y) and the RGBA it must
// decode to.
struct Fixture {
    std::function<uint32_t(int32_t, int32_t)> value;
    std::function<Bytes(uint32_t)> colour;
};

// Scales a masked field to 0–255 with truncating integer division: a 5-bit field of 1 gives 1 ×
// 255 / 31 = 8, and 31 gives 255.
uint8_t Channel(uint32_t value, uint32_t mask, int shift) {
    return static_cast<uint8_t>(((value & mask) >> shift) * 255 / (mask >> shift));
}

// Builds a 5 × 3 image in the requested form and sets fixture so the caller can compute the
// expected pixels. A negative height marks a top-down file.
BmpLayout MakeLayout(uint32_t headerBytes, int bits, bool topDown, bool bitFields, Fixture& fixture) {
    BmpLayout layout;
    layout.headerBytes = headerBytes;
    layout.width = 5;
    layout.height = topDown ? -3 : 3;
    layout.bits = bits;
    const bool core = headerBytes == 12;
    if (bits <= 8) {
        // Twenty 8-bit entries keep the palette shorter than 256. Stored indices are taken modulo
        // entries, so every index hits a real entry. For i = 19 the largest channel value is 19 ×
        // 13 + 1 = 248, so nothing wraps.
        const uint32_t entries = bits == 1 ? 2 : bits == 4 ? 16 : 20;
        for (uint32_t i = 0; i < entries; ++i) {
            const Bytes bgr = {static_cast<uint8_t>(i * 11), static_cast<uint8_t>(255 - i * 7),
                               static_cast<uint8_t>(i * 13 + 1)};
            layout.palette.insert(layout.palette.end(), bgr.begin(), bgr.end());
            // Only non-core palettes carry a fourth byte per entry.
            if (!core) layout.palette.push_back(0);
        }
        fixture.value = [entries](int32_t x, int32_t y) { return static_cast<uint32_t>(x * 3 + y * 5) % entries; };
        // The palette is stored blue, green, red, so the expected RGBA reverses the three bytes.
        fixture.colour = [](uint32_t i) {
            return Bytes{static_cast<uint8_t>(i * 13 + 1), static_cast<uint8_t>(255 - i * 7),
                         static_cast<uint8_t>(i * 11), 255};
        };
    } else if (bits == 16 && !bitFields) {
        // Without bit fields a 16-bit pixel is read as 5-5-5, with red in bits 10–14.
        fixture.value = [](int32_t x, int32_t y) {
            return static_cast<uint32_t>(((x * 7 + y * 3) & 31) << 10 | ((x + y * 5) & 31) << 5 | ((x * 2 + y) & 31));
        };
        fixture.colour = [](uint32_t v) {
            return Bytes{Channel(v, 0x7C00, 10), Channel(v, 0x03E0, 5), Channel(v, 0x001F, 0), 255};
        };
    } else if (bits == 16) {  // 5-6-5
        // Compression 3 makes the decoder take the three masks instead of the 5-5-5 default.
        layout.compression = 3;
        PutU32(layout.masks, 0xF800);
        PutU32(layout.masks, 0x07E0);
        PutU32(layout.masks, 0x001F);
        fixture.value = [](int32_t x, int32_t y) {
            return static_cast<uint32_t>(((x * 7 + y * 3) & 31) << 11 | ((x * 9 + y * 5) & 63) << 5 | ((x * 2 + y) & 31));
        };
        fixture.colour = [](uint32_t v) {
            return Bytes{Channel(v, 0xF800, 11), Channel(v, 0x07E0, 5), Channel(v, 0x001F, 0), 255};
        };
    } else if (bits == 32 && bitFields) {  // red in the second byte, green in the third, blue in the fourth
        layout.compression = 3;
        PutU32(layout.masks, 0x0000FF00);
        PutU32(layout.masks, 0x00FF0000);
        PutU32(layout.masks, 0xFF000000);
        fixture.value = [](int32_t x, int32_t y) {
            // The low byte 0x11 lies under no mask and must not reach the colour. The fields stay
            // within a byte: at most 161, 122 and 200.
            return static_cast<uint32_t>(0x11 | (x * 40 + 1) << 8 | (y * 60 + 2) << 16 | (200 - x - y) << 24);
        };
        fixture.colour = [](uint32_t v) {
            return Bytes{static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24), 255};
        };
    } else {  // 24 and 32 bits: blue, green, red (and a byte that is ignored)
        fixture.value = [](int32_t x, int32_t y) {
            // The top byte 0x5A is dropped by PackRow at 24 bits and is the ignored fourth byte at
            // 32.
            return static_cast<uint32_t>((x * 10 + y) | (y * 20 + x) << 8 | (200 - x - y) << 16 | 0x5Au << 24);
        };
        fixture.colour = [](uint32_t v) {
            return Bytes{static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v), 255};
        };
    }
    for (int32_t fileRow = 0; fileRow < 3; ++fileRow) {
        // A bottom-up file stores the last image row first, so file row 0 holds y = 2.
        const int32_t y = topDown ? fileRow : 2 - fileRow;
        std::vector<uint32_t> values;
        for (int32_t x = 0; x < 5; ++x) values.push_back(fixture.value(x, y));
        const Bytes row = PackRow(values, bits);
        layout.rows.insert(layout.rows.end(), row.begin(), row.end());
    }
    return layout;
}

// Lists pixels row by row from the top, the order the decoded image is compared in, whatever the
// file order was.
std::vector<std::string> Expected(const Fixture& fixture, int32_t width, int32_t height) {
    Bytes rgba;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const Bytes colour = fixture.colour(fixture.value(x, y));
            rgba.insert(rgba.end(), colour.begin(), colour.end());
        }
    }
    return PixelTexts(rgba);
}

class BmpTest : public TempDirTest {
protected:
    // Decodes the bytes from a disk file and from a MemoryFile; both must agree.
    bool Decode(const Bytes& file, ImageBuffer& image, int32_t key = kNoColourKey) {
        WriteBytes(Path("image.bmp"), file);
        const bool fromDisk = DecodeBmp(image, Path("image.bmp").c_str(), key);
        // The disk result is captured before the memory decode runs and is left empty when the
        // disk decode failed.
        const std::vector<std::string> diskPixels = fromDisk ? PixelTexts(image) : std::vector<std::string>{};
        // Makes the same bytes available to DecodeBmp under block.Name() in place of a path.
        const RegisteredBlock block(file);
        ImageBuffer memoryImage;
        const bool fromMemory = DecodeBmp(memoryImage, block.Name(), key);
        EXPECT_EQ(fromDisk, fromMemory);
        if (fromMemory) {
            EXPECT_EQ(PixelTexts(memoryImage), diskPixels);
        }
        // The caller's image holds the disk decode; the memory decode went to a separate buffer.
        return fromDisk;
    }
};

}  // namespace

TEST_F(BmpTest, EveryDepthAndHeaderKindInEitherRowOrder) {
    const uint32_t headers[] = {12, 16, 40, 52, 56, 64, 108, 124};
    int decoded = 0;
    for (uint32_t header : headers) {
        for (int bits : {1, 4, 8, 16, 24, 32}) {
            for (bool bitFields : {false, true}) {
                // Bit fields need the compression field, so a header of at least 40 bytes, and
                // only the 16- and 32-bit cases use them.
                if (bitFields && (header < 40 || (bits != 16 && bits != 32))) continue;
                for (bool topDown : {false, true}) {
                    if (topDown && header == 12) continue;  // the core header's sizes are unsigned
                    Fixture fixture;
                    const BmpLayout layout = MakeLayout(header, bits, topDown, bitFields, fixture);
                    ImageBuffer image;
                    SCOPED_TRACE(testing::Message() << "header " << header << ", " << bits << " bits"
                                                    << (bitFields ? ", bit fields" : "")
                                                    << (topDown ? ", top-down" : ", bottom-up"));
                    ASSERT_TRUE(Decode(BmpFile(layout), image));
                    EXPECT_EQ(image.width, 5);
                    EXPECT_EQ(image.height, 3);
                    // Even the 32-bit cases, whose fourth byte is 0x5A, must not be taken as
                    // having alpha from the file.
                    EXPECT_FALSE(image.alphaFromFile);
                    EXPECT_EQ(PixelTexts(image), Expected(fixture, 5, 3));
                    ++decoded;
                }
            }
        }
    }
    // There are 90 plain cases: 7 headers × 6 depths × 2 orders, plus 6 bottom-up core cases.
    // There are 24 bit-field cases: 6 headers × 2 depths × 2 orders. That makes 114.
    EXPECT_EQ(decoded, 114);
}

TEST_F(BmpTest, SixteenBitsScaleEachFiveBitChannelBy255Over31) {
    BmpLayout layout;
    layout.width = 2;
    layout.height = 1;
    layout.bits = 16;
    // 0x7FFF has every 5-bit channel at 31 and 0x0421 has each at 1, which scale to 255 and 8.
    layout.rows = PackRow({0x7FFF, 0x0421}, 16);
    ImageBuffer image;
    ASSERT_TRUE(Decode(BmpFile(layout), image));
    EXPECT_EQ(PixelTexts(image), (std::vector<std::string>{"255,255,255,255", "8,8,8,255"}));
}

TEST_F(BmpTest, RowsArePaddedToFourBytesAndMustAllBeThere) {
    struct Case {
        int32_t width, height;
        int bits;
        size_t rowBytes;
    };
    // rowBytes is the padded row size. For example, 3 pixels at 1 bit use 1 byte, rounded to 4. 33
    // pixels at 1 bit use 5 bytes, rounded to 8. 3 pixels at 16 bits use 6 bytes, rounded to 8.
    const Case cases[] = {{3, 2, 1, 4}, {5, 1, 24, 16}, {33, 1, 1, 8}, {3, 2, 4, 4}, {5, 2, 8, 8}, {3, 1, 16, 8}};
    for (const Case& c : cases) {
        BmpLayout layout;
        layout.width = c.width;
        layout.height = c.height;
        layout.bits = c.bits;
        if (c.bits <= 8) layout.palette.assign(8, 0xFF);  // two white entries
        layout.rows.assign(c.rowBytes * static_cast<size_t>(c.height), 0);
        ImageBuffer image;
        EXPECT_TRUE(Decode(BmpFile(layout), image)) << c.width << "x" << c.height << " at " << c.bits;
        // Dropping one byte leaves the last row short, and the whole file must then be refused.
        layout.rows.pop_back();
        EXPECT_FALSE(Decode(BmpFile(layout), image)) << "one byte short: " << c.width << "x" << c.height;
    }
}

TEST_F(BmpTest, IndicesBeyondThePaletteReadAsBlack) {
    BmpLayout layout;
    layout.width = 4;
    layout.height = 1;
    layout.bits = 8;
    // Index 0 reads 10, 20, 30 as blue, green, red, so it decodes to 30, 20, 10. Indices 2 and 255
    // have no entry.
    layout.palette = {10, 20, 30, 0, 40, 50, 60, 0};  // two entries
    layout.rows = {0, 1, 2, 255};
    ImageBuffer image;
    ASSERT_TRUE(Decode(BmpFile(layout), image));
    EXPECT_EQ(PixelTexts(image), (std::vector<std::string>{"30,20,10,255", "60,50,40,255", "0,0,0,255", "0,0,0,255"}));

    // A palette gap larger than 2^bits entries: only the first two count.
    layout.bits = 1;
    // 1024 bytes is 256 four-byte entries, which moves the rows far past the two entries a 1-bit
    // image may use.
    layout.palette.assign(1024, 0x77);
    std::copy_n(Bytes{1, 2, 3, 0, 4, 5, 6, 0}.begin(), 8, layout.palette.begin());
    layout.rows = {0x50, 0, 0, 0};  // 0 1 0 1
    ASSERT_TRUE(Decode(BmpFile(layout), image));
    EXPECT_EQ(PixelTexts(image), (std::vector<std::string>{"3,2,1,255", "6,5,4,255", "3,2,1,255", "6,5,4,255"}));
}

TEST_F(BmpTest, TheColourKeyAppliesToEveryDepth) {
    for (int bits : {8, 24, 32}) {
        BmpLayout layout;
        layout.width = 2;
        layout.height = 1;
        layout.bits = bits;
        if (bits == 8) {
            // Both entries are red 255, green 0, blue 128 or 129, and the 24- and 32-bit rows
            // below store the same two colours.
            layout.palette = {128, 0, 255, 0, 129, 0, 255, 0};
            layout.rows = {0, 1, 0, 0};
        } else {
            layout.rows = PackRow({0x00FF0080, 0x00FF0081}, bits);
        }
        ImageBuffer image;
        // The key 0x008000FF matches red 255, green 0, blue 128. The matching pixel becomes all
        // zeros, alpha included, while the one differing by one in blue stays opaque.
        ASSERT_TRUE(Decode(BmpFile(layout), image, 0x008000FF));
        EXPECT_EQ(PixelTexts(image), (std::vector<std::string>{"0,0,0,0", "255,0,129,255"})) << bits;
    }
}

TEST_F(BmpTest, CompressedAndUnknownKindsAreRefused) {
    struct Case {
        const char* what;
        int bits;
        uint32_t compression;
    };
    const Case cases[] = {
        {"run-length 8", 8, 1}, {"run-length 4", 4, 2},  {"embedded JPEG", 24, 4},  {"embedded PNG", 24, 5},
        {"bit fields at 24", 24, 3}, {"bit fields at 8", 8, 3}, {"unknown compression", 24, 9},
        {"0 bits", 0, 0}, {"2 bits", 2, 0}, {"64 bits", 64, 0},
    };
    for (const Case& c : cases) {
        BmpLayout layout;
        layout.width = 2;
        layout.height = 2;
        layout.bits = c.bits;
        layout.compression = c.compression;
        // Masks, palette and rows are all present, so each refusal comes from the bit depth or
        // compression, not from missing data.
        layout.masks.assign(12, 0xFF);
        layout.palette.assign(64, 0);
        layout.rows.assign(64, 0);
        ImageBuffer image;
        EXPECT_FALSE(Decode(BmpFile(layout), image)) << c.what;
        // A refused file leaves a fresh image without pixel storage.
        EXPECT_EQ(image.pixels, nullptr) << c.what;
    }
}

TEST_F(BmpTest, BrokenAndHostileFilesFailWithoutTouchingTheImage) {
    Fixture fixture;
    const Bytes good = BmpFile(MakeLayout(40, 8, false, false, fixture));
    ImageBuffer image;
    // A 1 × 1 image holding 42 lets the end of the test check that no failed decode resized or
    // overwrote it.
    ASSERT_TRUE(SizeImageBuffer(image, 1, 1));
    image.pixels[0] = 42;
    // Every prefix of a valid file must fail, from zero bytes up to one byte short.
    for (size_t length = 0; length < good.size(); ++length) {
        EXPECT_FALSE(Decode(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length)), image))
            << "cut at " << length;
    }

    // Overwrites a little-endian 32-bit field. With the 14-byte file header, offset 10 is the
    // pixel-data offset, 14 the info header size, 18 the width and 22 the height.
    const auto withField = [&](size_t at, uint32_t value) {
        Bytes bytes = good;
        for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
        return bytes;
    };
    const std::pair<const char*, Bytes> hostile[] = {
        {"width 100000", withField(18, 100000)},
        {"width -5", withField(18, static_cast<uint32_t>(-5))},
        {"height -2^31", withField(22, 0x80000000u)},
        {"height 32767 with one row of data", withField(22, 32767)},
        {"width 0", withField(18, 0)},
        {"pixel data inside the header", withField(10, 40)},
        {"pixel data past the end", withField(10, 0x7FFFFFF0)},
        {"info header of 13 bytes", withField(14, 13)},
        {"info header larger than the file", withField(14, 0xFFFFFFF0)},
        {"text", Bytes{'h', 'e', 'l', 'l', 'o', '\n'}},
        {"BM and text", Bytes{'B', 'M', ' ', 'i', 's', ' ', 'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}},
    };
    for (const auto& [what, bytes] : hostile) EXPECT_FALSE(Decode(bytes, image)) << what;
    Bytes huge = withField(18, 32767);
    // Sets the height to 32767 as well, so the file claims 32767 × 32767 pixels while carrying
    // data for only 5 × 3.
    for (int i = 0; i < 4; ++i) huge[22 + static_cast<size_t>(i)] = static_cast<uint8_t>(32767 >> (8 * i));
    EXPECT_FALSE(Decode(huge, image)) << "32767 x 32767";
    EXPECT_EQ(image.width, 1);
    EXPECT_EQ(image.pixels[0], 42);

    // An empty path, a missing file and a directory must each fail.
    EXPECT_FALSE(DecodeBmp(image, "", kNoColourKey));
    EXPECT_FALSE(DecodeBmp(image, Path("missing.bmp").c_str(), kNoColourKey));
    EXPECT_FALSE(DecodeBmp(image, dir_.c_str(), kNoColourKey));  // a directory
}

TEST_F(BmpTest, FilesWrittenByImageMagickDecodeToTheirSource) {
    // 5 × 3 RGB source pixels; five distinct colours, so the palette kinds stay small.
    Bytes rgb;
    for (int i = 0; i < 15; ++i) {
        const int k = i % 5;
        // Pixel i gets k × 50 + c × 20 in channel c, with k = i mod 5, so the values run from 0 to
        // 240 and there are five colours.
        for (int c = 0; c < 3; ++c) rgb.push_back(static_cast<uint8_t>(k * 50 + c * 20));
    }
    WriteBytes(Path("source.rgb"), rgb);
    Bytes rgba;
    for (size_t i = 0; i < rgb.size(); i += 3) rgba.insert(rgba.end(), {rgb[i], rgb[i + 1], rgb[i + 2], 255});

    struct Case {
        const char* options;
        const char* output;
        uint32_t headerBytes;
    };
    const Case cases[] = {
        {"-type truecolor", "BMP", 124},  // the usual 124-byte header
        {"-type truecolor", "BMP3", 40},
        {"-type palette", "BMP", 124},  // the palette after the large header
        {"-type palette", "BMP3", 40},
        {"-type truecolor", "BMP2", 12},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Convert("-size 5x3 -depth 8 rgb:'" + Path("source.rgb").string() + "' " + c.options + " " +
                            c.output + ":'" + Path("made.bmp").string() + "'"));
        const Bytes file = ReadBytes(Path("made.bmp"));
        ASSERT_GT(file.size(), 18u);
        // Byte 14 is the low byte of the info header size; all three expected sizes are below 256.
        EXPECT_EQ(file[14], c.headerBytes) << c.output;
        ImageBuffer image;
        ASSERT_TRUE(Decode(file, image)) << c.output;
        EXPECT_EQ(PixelTexts(image), PixelTexts(rgba)) << c.output;
    }
}

TEST_F(BmpTest, TheWriterMakesA24BitFileWithTheKeyForPixelsNotOpaque) {
    ImageBuffer image;
    // Pixels whose alpha is below 255 (254, 0 and 1 here) are expected to be written as the key
    // colour.
    FillImage(image, 3, 2, {1, 2, 3, 255,  4, 5, 6, 254,  7, 8, 9, 0,  10, 11, 12, 255,  13, 14, 15, 255,  16, 17, 18, 1});
    uint8_t* bytes = nullptr;
    int64_t size = 0;
    ASSERT_TRUE(EncodeBmp(image, bytes, size));
    const Bytes file(bytes, bytes + size);
    // The caller owns the encoded buffer and releases it with std::free.
    std::free(bytes);

    // Header fields in order; rows of (3 × 3 + 3) & ~3 = 12 bytes, bottom row first.
    Bytes header = {'B', 'M'};
    PutU32(header, 54 + 12 * 2);
    PutU32(header, 0);
    PutU32(header, 54);
    // Width 3 and a positive height of 2, so the file is bottom-up.
    for (uint32_t v : {40u, 3u, 2u}) PutU32(header, v);
    PutU16(header, 1);
    PutU16(header, 24);
    for (uint32_t v : {0u, 0u, 10000u, 10000u, 0u, 0u}) PutU32(header, v);
    // Each row is three blue-green-red pixels plus three zero pad bytes. 128, 0, 255 is the key
    // colour standing in for each pixel that is not opaque.
    const Bytes rows = {12, 11, 10,  15, 14, 13,  128, 0, 255,  0, 0, 0,
                        3, 2, 1,  128, 0, 255,  128, 0, 255,  0, 0, 0};
    Bytes expected = header;
    expected.insert(expected.end(), rows.begin(), rows.end());
    EXPECT_EQ(file, expected);

    ImageBuffer empty;
    // An image with no pixels must not encode.
    EXPECT_FALSE(EncodeBmp(empty, bytes, size));
}
