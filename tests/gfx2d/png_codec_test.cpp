/*
 * Checks the PNG decoder and encoder against files that an external converter builds from small
 * synthetic 6 × 4 sources. Each test makes source bytes with SourceRgba or SourceGrey and has Make
 * turn them into a PNG. Decode then reads that PNG from a temporary file and from a registered
 * memory block, and the two readings must agree. Expected pixels come from OpaqueRgba and
 * GreyRgba, which restate how the decoder widens every kind to 8-bit RGBA. Chunks, PutBigEndian
 * and FixCrc let a test edit one chunk field and recompute its CRC, so that only the intended
 * fault remains in the file.
 */
#include "runtime/gfx2d/png_codec.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "image_fixture.h"
#include "support/memory_block.h"
#include "support/temp_dir.h"

namespace {

constexpr int32_t kWidth = 6;
constexpr int32_t kHeight = 4;

// Source pixels: RGBA with alpha 128 on every third pixel, and the same with
// alpha 0 or 255 only (palette files keep only that), grey levels, and grey
// levels that two bits can hold.
Bytes SourceRgba(bool binaryAlpha) {
    Bytes bytes;
    for (int i = 0; i < kWidth * kHeight; ++i) {
        // With binaryAlpha, pixels 0, 5, 10, 15 and 20 get alpha 0. Otherwise pixels 0, 3, 6, … 21
        // get 128. Pixel i has colour (10i, 255 − 9i, 37i mod 256), so pixel 7 is (70, 192, 3)
        // because 259 wraps to 3.
        const uint8_t alpha = binaryAlpha ? (i % 5 == 0 ? 0 : 255) : (i % 3 == 0 ? 128 : 255);
        bytes.insert(bytes.end(), {static_cast<uint8_t>(i * 10), static_cast<uint8_t>(255 - i * 9),
                                   static_cast<uint8_t>(i * 37), alpha});
    }
    return bytes;
}

Bytes SourceGrey(bool twoBits) {
    Bytes bytes;
    for (int i = 0; i < kWidth * kHeight; ++i) {
        // The two-bit levels are 0, 85, 170 and 255, which a depth of 2 scales back to 8 bits
        // without loss. The 8-bit ramp 11i + 3 wraps at the last pixel, where 256 becomes 0.
        bytes.push_back(twoBits ? static_cast<uint8_t>((i % 4) * 85) : static_cast<uint8_t>(i * 11 + 3));
    }
    return bytes;
}

Bytes RgbOf(const Bytes& rgba) {
    Bytes rgb;
    // Steps four bytes at a time and keeps the first three, dropping alpha.
    for (size_t i = 0; i < rgba.size(); i += 4) rgb.insert(rgb.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
    return rgb;
}

// The decoder's rules applied to source bytes.
Bytes OpaqueRgba(const Bytes& rgba) {
    Bytes out = rgba;
    // Colour types without alpha decode with alpha forced to 255, so every fourth byte from index
    // 3 is overwritten and RGB is left as it was.
    for (size_t i = 3; i < out.size(); i += 4) out[i] = 255;
    return out;
}

Bytes GreyRgba(const Bytes& grey) {
    Bytes out;
    // Grey g is widened to (g, g, g, 255).
    for (uint8_t g : grey) out.insert(out.end(), {g, g, g, 255});
    return out;
}

// Locates one chunk in the file. Its data starts at offset + 8 and its CRC sits at offset + 8 +
// length.
struct Chunk {
    size_t offset;  // of the length field
    uint32_t length;
    std::string type;
};

std::vector<Chunk> Chunks(const Bytes& png) {
    std::vector<Chunk> chunks;
    // Starts after the 8-byte signature and advances 12 + length bytes per chunk for the length,
    // type, data and CRC. It stops once fewer than 12 bytes remain, and lengths are never checked
    // against the file size.
    for (size_t at = 8; at + 12 <= png.size();) {
        // The length field is big-endian: the first byte is the most significant.
        const uint32_t length = uint32_t{png[at]} << 24 | uint32_t{png[at + 1]} << 16 | uint32_t{png[at + 2]} << 8 | png[at + 3];
        chunks.push_back({at, length, std::string(png.begin() + static_cast<std::ptrdiff_t>(at + 4),
                                                  png.begin() + static_cast<std::ptrdiff_t>(at + 8))});
        at += 12 + length;
    }
    return chunks;
}

void PutBigEndian(Bytes& bytes, size_t at, uint32_t value) {
    // Writes the most significant byte first, so 6 becomes 00 00 00 06. The caller must have four
    // bytes at at.
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

void FixCrc(Bytes& png, const Chunk& chunk) {
    // The CRC covers the type and the data (length + 4 bytes from offset + 4), not the length
    // field. It is stored right after the data.
    PutBigEndian(png, chunk.offset + 8 + chunk.length, Crc32(png.data() + chunk.offset + 4, chunk.length + 4));
}

class PngTest : public TempDirTest {
protected:
    // A PNG made by ImageMagick from raw source bytes ("rgba", "rgb" or "gray").
    Bytes Make(const std::string& kind, const Bytes& source, const std::string& options) {
        WriteBytes(Path("source.raw"), source);
        const std::filesystem::path out = Path("made.png");
        // Deleting the old output first means a failed conversion cannot hand back the previous
        // case's PNG.
        std::filesystem::remove(out);
        // -size and -depth 8 tell the converter how to read the headerless raw source. The single
        // quotes keep each path as one argument.
        Convert("-size " + std::to_string(kWidth) + "x" + std::to_string(kHeight) + " -depth 8 " + kind + ":'" +
                Path("source.raw").string() + "' " + options + " '" + out.string() + "'");
        return ReadBytes(out);
    }

    // Decodes from disk and from a MemoryFile; both must agree.
    bool Decode(const Bytes& file, ImageBuffer& image, int32_t key = kNoColourKey) {
        WriteBytes(Path("image.png"), file);
        // The disk result is the reference, and the memory path must match it.
        const bool fromDisk = DecodePng(image, Path("image.png").c_str(), key);
        // The block's Name() is passed to DecodePng in place of a file path.
        const RegisteredBlock block(file);
        ImageBuffer memoryImage;
        // Both paths must report the same success. On success they must also give identical pixels
        // and alphaFromFile.
        EXPECT_EQ(DecodePng(memoryImage, block.Name(), key), fromDisk);
        if (fromDisk) {
            EXPECT_EQ(PixelTexts(memoryImage), PixelTexts(image));
            EXPECT_EQ(memoryImage.alphaFromFile, image.alphaFromFile);
        }
        return fromDisk;
    }
};

}  // namespace

TEST_F(PngTest, EveryKindArrivesAsEightBitRgba) {
    const Bytes rgba = SourceRgba(false);
    const Bytes binary = SourceRgba(true);
    struct Case {
        const char* what;
        std::string kind;
        Bytes source;
        std::string options;
        Bytes expected;
        bool alpha;
        const char* fileKind;  // colour type and bit depth as identify tells them
    };
    const Case cases[] = {
        {"grey", "gray", SourceGrey(false), "-define png:color-type=0 -define png:bit-depth=8",
         GreyRgba(SourceGrey(false)), false, "0 (Grayscale) 8"},
        {"grey, 2 bits", "gray", SourceGrey(true), "-define png:color-type=0 -define png:bit-depth=2",
         GreyRgba(SourceGrey(true)), false, "0 (Grayscale) 2"},
        {"RGB", "rgb", RgbOf(rgba), "-define png:color-type=2", OpaqueRgba(rgba), false, "2 (Truecolor) 8"},
        {"RGB, 16 bits", "rgb", RgbOf(rgba), "-depth 16 -define png:color-type=2 -define png:bit-depth=16",
         OpaqueRgba(rgba), false, "2 (Truecolor) 16"},
        {"RGBA", "rgba", rgba, "-define png:color-type=6", rgba, true, "6 (RGBA) 8"},
        {"RGBA, interlaced", "rgba", rgba, "-interlace PNG -define png:color-type=6", rgba, true, "6 (RGBA) 8"},
        {"RGBA, 16 bits", "rgba", rgba, "-depth 16 -define png:color-type=6 -define png:bit-depth=16", rgba, true, "6 (RGBA) 16"},
        {"palette", "rgb", RgbOf(rgba), "-define png:color-type=3", OpaqueRgba(rgba), false, "3 (Indexed) 8"},
        {"palette, interlaced", "rgb", RgbOf(rgba), "-interlace PNG -define png:color-type=3", OpaqueRgba(rgba), false, "3 (Indexed) 8"},
    };
    for (const Case& c : cases) {
        const Bytes file = Make(c.kind, c.source, c.options);
        ASSERT_FALSE(file.empty()) << c.what;
        WriteBytes(Path("kind.png"), file);
        // Checking the colour type and bit depth that identify reports makes a case fail if the
        // converter chose another layout, instead of testing the wrong decoder path without
        // notice.
        EXPECT_EQ(Identify(Path("kind.png"), "%[png:IHDR.color_type] %[png:IHDR.bit_depth]"), c.fileKind) << c.what;
        ImageBuffer image;
        ASSERT_TRUE(Decode(file, image)) << c.what;
        EXPECT_EQ(image.width, kWidth) << c.what;
        EXPECT_EQ(image.height, kHeight) << c.what;
        // In this table only the colour type 6 cases report alpha from the file.
        EXPECT_EQ(image.alphaFromFile, c.alpha) << c.what;
        EXPECT_EQ(PixelTexts(image), PixelTexts(c.expected)) << c.what;
    }
}

TEST_F(PngTest, APaletteWithATransparencyChunkArrivesWithItsAlpha) {
    const Bytes source = SourceRgba(true);
    const Bytes file = Make("rgba", source, "");  // few colours and binary alpha: a palette
    WriteBytes(Path("palette.png"), file);
    ASSERT_EQ(Identify(Path("palette.png"), "%[png:IHDR.color_type]"), "3 (Indexed)");
    bool transparency = false;
    // The palette only carries transparency if a tRNS chunk is present, so the test first proves
    // that one is there.
    for (const Chunk& chunk : Chunks(file)) transparency |= chunk.type == "tRNS";
    ASSERT_TRUE(transparency);
    ImageBuffer image;
    ASSERT_TRUE(Decode(file, image));
    EXPECT_TRUE(image.alphaFromFile);
    // Opaque pixels as in the source; the transparent ones carry whatever
    // colour the palette gave them, so they are compared with ImageMagick's
    // reading of the same file.
    const Bytes magick = MagickPixels(Path("palette.png"));
    ASSERT_EQ(magick.size(), source.size());
    for (size_t i = 0; i < source.size(); i += 4) {
        // Each pixel is compared either with the source or with the converter's own reading,
        // depending on whether its source alpha is 255.
        const Bytes& expected = source[i + 3] == 255 ? source : magick;
        EXPECT_EQ(PixelTexts(image.pixels + i, 1), PixelTexts(expected.data() + i, 1)) << "pixel " << i / 4;
    }
}

TEST_F(PngTest, TheColourKeyAppliesToRgbOnly) {
    const Bytes rgba = SourceRgba(false);
    // The key packs R | G << 8 | B << 16. Pixel 1 is (10, 246, 37), which gives 10 + 62976 +
    // 2424832 = 2487818.
    const int32_t key = rgba[4] | rgba[5] << 8 | rgba[6] << 16;  // pixel 1's colour
    for (const char* options : {"-define png:color-type=2", "-define png:color-type=3"}) {
        ImageBuffer image;
        ASSERT_TRUE(Decode(Make("rgb", RgbOf(rgba), options), image, key));
        Bytes expected = OpaqueRgba(rgba);
        // Only pixel 1 (bytes 4–7) has that colour, because 10i differs for each i. For RGB and
        // palette files it becomes transparent black, alpha included.
        std::fill_n(expected.begin() + 4, 4, uint8_t{0});
        EXPECT_EQ(PixelTexts(image), PixelTexts(expected)) << options;
    }
    ImageBuffer image;
    // For an RGBA file the key has no effect and the source alpha comes through unchanged.
    ASSERT_TRUE(Decode(Make("rgba", rgba, "-define png:color-type=6"), image, key));
    EXPECT_EQ(PixelTexts(image), PixelTexts(rgba));
    const Bytes grey = SourceGrey(false);
    // The key repeats grey[0] = 3 in each channel (0x030303), yet pixel 0 stays opaque: grey files
    // ignore the key.
    ASSERT_TRUE(Decode(Make("gray", grey, "-define png:color-type=0"), image, grey[0] * 0x010101));
    EXPECT_EQ(PixelTexts(image), PixelTexts(GreyRgba(grey)));
}

TEST_F(PngTest, GreyWithAlphaFailsWithoutAWord) {
    const Bytes file = Make("rgba", SourceRgba(false), "-colorspace gray -define png:color-type=4");
    WriteBytes(Path("ga.png"), file);
    ASSERT_EQ(Identify(Path("ga.png"), "%[png:IHDR.color_type]"), "4 (GrayAlpha)");
    ImageBuffer image;
    // Capturing stdout confirms that the decoder fails without printing anything.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(Decode(file, image));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // A failed decode leaves no pixel buffer behind.
    EXPECT_EQ(image.pixels, nullptr);
}

TEST_F(PngTest, BrokenAndHostileFilesFail) {
    const Bytes good = Make("rgba", SourceRgba(false), "-define png:color-type=6");
    const std::vector<Chunk> chunks = Chunks(good);
    ASSERT_EQ(chunks.front().type, "IHDR");
    size_t imageEnd = 0;
    for (const Chunk& chunk : chunks) {
        // Records the end of the last IDAT chunk, CRC included. Any shorter prefix is missing
        // image data.
        if (chunk.type == "IDAT") imageEnd = chunk.offset + 12 + chunk.length;
    }
    ASSERT_GT(imageEnd, 0u);

    ImageBuffer image;
    // Cut anywhere before the image data ends: nothing is decoded.
    for (size_t length = 0; length < imageEnd; ++length) {
        // Every prefix is tried, the empty one included.
        EXPECT_FALSE(Decode(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length)), image))
            << "cut at " << length;
        EXPECT_EQ(image.pixels, nullptr) << "cut at " << length;
    }

    const Chunk& header = chunks.front();
    // Rewrites the IHDR width and height, which are the first two 4-byte fields of its data.
    // Recomputing the CRC means only the size is wrong.
    const auto withSize = [&](uint32_t width, uint32_t height) {
        Bytes bytes = good;
        PutBigEndian(bytes, header.offset + 8, width);
        PutBigEndian(bytes, header.offset + 12, height);
        FixCrc(bytes, header);
        return bytes;
    };
    const std::pair<const char*, Bytes> hostile[] = {
        {"30000 x 30000, beyond the pixel limit", withSize(30000, 30000)},
        {"8000 x 8000 from a few bytes of data", withSize(8000, 8000)},
        {"width 40000", withSize(40000, 1)},
        {"width 0", withSize(0, 4)},
        {"text", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'P', 'N', 'G', '\n'}},
        {"the signature alone", Bytes(good.begin(), good.begin() + 8)},
        // After IHDR and gAMA a text chunk claims 2 GiB in a file of 86 bytes
        // (found by fuzzing: the library took the memory before it found the
        // bytes missing).
        {"a text chunk of 2 GiB", Bytes{
             0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
             0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x06, 0x02, 0x00, 0x00, 0x00, 0x00, 0x91, 0xde, 0x98,
             0x86, 0x00, 0x00, 0x00, 0x04, 0x67, 0x41, 0x4d, 0x41, 0x00, 0x00, 0xb1, 0x8f, 0x0b, 0xfc, 0x61,
             0x05, 0x7e, 0x00, 0x00, 0x58, 0x74, 0x45, 0x58, 0x74, 0x64, 0x61, 0x74, 0x65, 0x3a, 0x63, 0x72,
             0x65, 0x61, 0x74, 0x65, 0x00, 0x32, 0x30, 0x32, 0x36, 0x2d, 0x31, 0x74, 0x45, 0x58, 0x74, 0x45,
             0x4e, 0x44, 0xae, 0x42, 0x60, 0x82,
         }},
    };
    for (const auto& [what, bytes] : hostile) {
        EXPECT_FALSE(Decode(bytes, image)) << what;
        EXPECT_EQ(image.pixels, nullptr) << what;
    }

    // A broken check value, and image data that breaks while rows are read
    // (after the image was sized): the image is released.
    for (const Chunk& chunk : chunks) {
        if (chunk.type != "IDAT") continue;
        Bytes badCrc = good;
        // Flipping the first CRC byte of the first IDAT breaks the check value and nothing else.
        badCrc[chunk.offset + 8 + chunk.length] ^= 0xFF;
        EXPECT_FALSE(Decode(badCrc, image)) << "check value";
        Bytes badData = good;
        // Fills the second half of the compressed data with 0xFF and then repairs the CRC, so the
        // chunk looks intact and the stream only breaks once rows are being decoded.
        for (uint32_t i = chunk.length / 2; i < chunk.length; ++i) badData[chunk.offset + 8 + i] = 0xFF;
        FixCrc(badData, chunk);
        // Pre-sizing to 2 × 2 gives the image a buffer, so the checks below show that the decoder
        // clears pixels and width on this failure.
        ASSERT_TRUE(SizeImageBuffer(image, 2, 2));
        EXPECT_FALSE(Decode(badData, image)) << "image data";
        EXPECT_EQ(image.pixels, nullptr);
        EXPECT_EQ(image.width, 0);
        // One IDAT chunk is enough for both faults.
        break;
    }

    // A path that does not exist and an empty name both fail without an image.
    EXPECT_FALSE(DecodePng(image, Path("missing.png").c_str(), kNoColourKey));
    EXPECT_FALSE(DecodePng(image, "", kNoColourKey));
}

TEST_F(PngTest, TheWriterMakesRgbaThatReadsBackTheSame) {
    const Bytes rgba = SourceRgba(false);
    ImageBuffer image;
    FillImage(image, kWidth, kHeight, rgba);
    uint8_t* bytes = nullptr;
    int64_t size = 0;
    ASSERT_TRUE(EncodePng(image, bytes, size));
    // The bytes are copied into file before std::free, so they outlive the encoder's buffer.
    const Bytes file(bytes, bytes + size);
    std::free(bytes);
    WriteBytes(Path("written.png"), file);
    // Expects width 6, height 4, colour type 6 at 8 bits, and no interlacing.
    EXPECT_EQ(Identify(Path("written.png"), "%m %w %h %[png:IHDR.color_type] %[png:IHDR.bit_depth] %[png:IHDR.interlace_method]"),
              "PNG 6 4 6 (RGBA) 8 0 (Not interlaced)");
    EXPECT_EQ(PixelTexts(MagickPixels(Path("written.png"))), PixelTexts(rgba));

    ImageBuffer empty;
    // An image that was never filled cannot be encoded.
    EXPECT_FALSE(EncodePng(empty, bytes, size));
}
