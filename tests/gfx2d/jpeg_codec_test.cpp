/*
 * Tests JPEG decoding and encoding with libjpeg and ImageMagick. Files come from ImageMagick or
 * are written through libjpeg with raw components. Grey and colour files must decode exactly as
 * ImageMagick does with plain upsampling, and four-component files are copied as RGBA with the
 * alpha flag set. Every decode runs from disk and from a registered memory block, and the two must
 * agree. Broken or truncated input fails and leaves no pixels, and the writer's output is checked
 * as baseline, quality-80 sRGB.
 */
#include "runtime/gfx2d/jpeg_codec.h"

#include <gtest/gtest.h>

// The library's header needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <cstdlib>

#include "image_fixture.h"
#include "runtime/gfx2d/image_files.h"
#include "support/memory_block.h"
#include "support/temp_dir.h"

namespace {

// At 16 × 8 each row is exactly two 8 × 8 blocks, one for each entry of blockValues.
constexpr int32_t kWidth = 16;
constexpr int32_t kHeight = 8;

// A JPEG whose components are stored as given, with no colour transform:
// the way to make four- and two-component files with known values. Flat 8 × 8
// blocks at quality 100 come back exactly.
Bytes RawComponentJpeg(int components, const std::vector<Bytes>& blockValues) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // libjpeg's standard error manager exits the process on a fatal error, so this helper must
    // only be given input the library accepts.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    // The library allocates the output buffer. It is released with std::free once copied.
    jpeg_mem_dest(&info, &bytes, &size);
    info.image_width = kWidth;
    info.image_height = kHeight;
    info.input_components = components;
    // Four components are declared CMYK and other counts unknown, so the library stores the values
    // without converting them from RGB.
    info.in_color_space = components == 4 ? JCS_CMYK : JCS_UNKNOWN;
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, components == 4 ? JCS_CMYK : JCS_UNKNOWN);
    // At quality 100, with the baseline flag keeping table entries at most 255, flat blocks come
    // back unchanged.
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    Bytes row;
    // Pixels 0–7 take blockValues[0] and pixels 8–15 take blockValues[1]. The same row is written
    // for all eight scanlines.
    for (int32_t x = 0; x < kWidth; ++x) row.insert(row.end(), blockValues[x / 8].begin(), blockValues[x / 8].end());
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes file(bytes, bytes + size);
    std::free(bytes);
    return file;
}

class JpegTest : public TempDirTest {
protected:
    // A JPEG made by ImageMagick from raw source bytes ("rgb" or "gray").
    Bytes Make(const std::string& kind, const Bytes& source, const std::string& options) {
        WriteBytes(Path("source.raw"), source);
        // Removing the old output means a failed convert cannot leave an earlier file to be read
        // back.
        std::filesystem::remove(Path("made.jpg"));
        Convert("-size " + std::to_string(kWidth) + "x" + std::to_string(kHeight) + " -depth 8 " + kind + ":'" +
                Path("source.raw").string() + "' " + options + " '" + Path("made.jpg").string() + "'");
        return ReadBytes(Path("made.jpg"));
    }

    // Decodes from disk and from a MemoryFile; both must agree.
    bool Decode(const Bytes& file, ImageBuffer& image) {
        WriteBytes(Path("image.jpg"), file);
        const bool fromDisk = DecodeJpeg(image, Path("image.jpg").c_str());
        const RegisteredBlock block(file);
        ImageBuffer memoryImage;
        // The memory-block decode must succeed or fail just as the disk decode does.
        EXPECT_EQ(DecodeJpeg(memoryImage, block.Name()), fromDisk);
        if (fromDisk) {
            EXPECT_EQ(PixelTexts(memoryImage), PixelTexts(image));
            EXPECT_EQ(memoryImage.alphaFromFile, image.alphaFromFile);
        }
        return fromDisk;
    }

    // Smooth, with colour that changes across the image (so that chroma
    // subsampling has something to lose) and no channel wrapping around.
    static Bytes Gradient(int channels) {
        Bytes bytes;
        for (int32_t y = 0; y < kHeight; ++y) {
            for (int32_t x = 0; x < kWidth; ++x) {
                // Values stay in range: red peaks at 15 × 6 + 7 × 5 = 125, green runs 60–90, and
                // blue falls to 200 − 120 − 21 = 59.
                const Bytes rgb = {static_cast<uint8_t>(x * 6 + y * 5), static_cast<uint8_t>(x * 2 + 60),
                                   static_cast<uint8_t>(200 - x * 8 - y * 3)};
                // The grey source keeps only the first (red) value of each pixel.
                bytes.insert(bytes.end(), rgb.begin(), rgb.begin() + channels);
            }
        }
        return bytes;
    }
};

}  // namespace

TEST_F(JpegTest, GreyAndColourFilesDecodeLikeImageMagickWithPlainUpsampling) {
    // ImageMagick reads the same file with the library too; told to upsample
    // plainly the two must agree exactly (on the 2 × 2 subsampled file its
    // default, smooth upsampling gives other pixels), and both stay near the
    // source.
    struct Case {
        const char* what;
        std::string kind;
        int channels;
        std::string options;
    };
    const Case cases[] = {
        {"grey", "gray", 1, "-quality 95"},
        {"colour 4:4:4", "rgb", 3, "-quality 95 -sampling-factor 1x1"},
        {"colour 4:2:0", "rgb", 3, "-quality 95 -sampling-factor 2x2"},
        {"colour, progressive", "rgb", 3, "-quality 90 -interlace JPEG"},
    };
    for (const Case& c : cases) {
        const Bytes source = Gradient(c.channels);
        const Bytes file = Make(c.kind, source, c.options);
        ASSERT_FALSE(file.empty()) << c.what;
        ImageBuffer image;
        ASSERT_TRUE(Decode(file, image)) << c.what;
        EXPECT_EQ(image.width, kWidth);
        EXPECT_EQ(image.height, kHeight);
        EXPECT_FALSE(image.alphaFromFile) << c.what;

        // With fancy upsampling off, ImageMagick upsamples the same way the decoder does, so the
        // pixels can be compared exactly.
        ASSERT_TRUE(Convert("-define jpeg:fancy-upsampling=off '" + Path("made.jpg").string() +
                            "' -depth 8 rgba:'" + Path("magick.rgba").string() + "'"));
        EXPECT_EQ(PixelTexts(image), PixelTexts(ReadBytes(Path("magick.rgba")))) << c.what;
        int worst = 0;
        for (int32_t i = 0; i < kWidth * kHeight; ++i) {
            for (int ch = 0; ch < 3; ++ch) {
                // A grey source has one byte a pixel, so all three channels compare against it.
                const int want = source[static_cast<size_t>(i * c.channels + (c.channels == 3 ? ch : 0))];
                worst = std::max(worst, std::abs(image.pixels[i * 4 + ch] - want));
            }
            // Grey and colour files are decoded fully opaque.
            EXPECT_EQ(image.pixels[i * 4 + 3], 255);
        }
        EXPECT_LE(worst, 12) << c.what;
        if (c.channels == 1) {
            for (int32_t i = 0; i < kWidth * kHeight; ++i) {
                EXPECT_EQ(image.pixels[i * 4], image.pixels[i * 4 + 1]);
                EXPECT_EQ(image.pixels[i * 4], image.pixels[i * 4 + 2]);
            }
        }
    }
}

TEST_F(JpegTest, FourComponentsAreCopiedAsTheyComeWithTheAlphaFlagSet) {
    // The left block holds (10, 20, 30, 40) and the right block (200, 150, 100, 50). They must
    // arrive in RGBA unchanged.
    const Bytes file = RawComponentJpeg(4, {{10, 20, 30, 40}, {200, 150, 100, 50}});
    ImageBuffer image;
    ASSERT_TRUE(Decode(file, image));
    EXPECT_TRUE(image.alphaFromFile);
    std::vector<std::string> expected;
    // Columns 0–7 come from the left block and 8–15 from the right.
    for (int32_t i = 0; i < kWidth * kHeight; ++i) expected.push_back(i % kWidth < 8 ? "10,20,30,40" : "200,150,100,50");
    EXPECT_EQ(PixelTexts(image), expected);

    // ImageMagick's own CMYK files take the same path.
    ASSERT_TRUE(Convert("-size 16x8 xc:'cmyk(10,20,30,40)' '" + Path("cmyk.jpg").string() + "'"));
    // Only the alpha flag is checked for ImageMagick's file, not its values.
    ASSERT_TRUE(Decode(ReadBytes(Path("cmyk.jpg")), image));
    EXPECT_TRUE(image.alphaFromFile);
}

TEST_F(JpegTest, OtherComponentCountsAreLoggedAndRefused) {
    ImageBuffer image;
    // Two components are refused and the buffer stays without pixels.
    EXPECT_FALSE(Decode(RawComponentJpeg(2, {{10, 20}, {30, 40}}), image));
    EXPECT_EQ(image.pixels, nullptr);
    // Once for the disk file and once for the MemoryFile.
    EXPECT_EQ(ReadLog(), "JPEG: Channels: 2 not supported!\nJPEG: Channels: 2 not supported!\n");
}

TEST_F(JpegTest, NoColourKeyApplies) {
    // Every pixel matches key 0x008000FF in RGB, yet after DecodeImageFile they all keep their
    // colour and alpha 255.
    const Bytes file = RawComponentJpeg(4, {{255, 0, 128, 255}, {255, 0, 128, 255}});
    WriteBytes(Path("keyed.jpg"), file);
    ImageBuffer image;
    ASSERT_TRUE(DecodeImageFile(image, Path("keyed.jpg").c_str(), 0x008000FF));
    EXPECT_EQ(PixelTexts(image), std::vector<std::string>(kWidth * kHeight, "255,0,128,255"));
}

TEST_F(JpegTest, BrokenFilesFailCleanlyAndShortDataDecodesAsFarAsItGoes) {
    const Bytes good = Make("rgb", Gradient(3), "-quality 90");
    // The start of scan: before it a cut leaves no image; after it the
    // library fills what is missing (as viewers show a partly loaded photo).
    size_t scan = 0;
    // scan ends at the last FF DA pair in the file.
    for (size_t i = 0; i + 1 < good.size(); ++i) {
        if (good[i] == 0xFF && good[i + 1] == 0xDA) scan = i;
    }
    ASSERT_GT(scan, 0u);
    ImageBuffer image;
    // Each cut, up to three bytes past the marker's start, must fail without pixels.
    for (size_t length = 0; length < scan + 4; ++length) {
        EXPECT_FALSE(Decode(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length)), image))
            << "cut at " << length;
        EXPECT_EQ(image.pixels, nullptr);
    }
    // Dropping the last 20 bytes still yields a full-size image.
    EXPECT_TRUE(Decode(Bytes(good.begin(), good.end() - 20), image));
    EXPECT_EQ(image.width, kWidth);

    ImageBuffer untouched;
    // Neither plain text nor a JPEG start marker followed by text decodes.
    for (const char* text : {"This is not a picture.\n", "\xFF\xD8\xFF\xE0 and then text"}) {
        EXPECT_FALSE(Decode(Bytes(text, text + std::strlen(text)), untouched)) << text;
    }
    EXPECT_FALSE(DecodeJpeg(untouched, Path("missing.jpg").c_str()));
    // A folder path fails like a missing file.
    EXPECT_FALSE(DecodeJpeg(untouched, dir_.c_str()));
    EXPECT_EQ(untouched.pixels, nullptr);
}

TEST_F(JpegTest, TheWriterMakesBaselineQuality80Rgb) {
    const Bytes source = Gradient(3);
    Bytes rgba;
    // Every alpha is 0, so the round trip compares only the colour channels.
    for (size_t i = 0; i < source.size(); i += 3) rgba.insert(rgba.end(), {source[i], source[i + 1], source[i + 2], 0});
    ImageBuffer image;
    FillImage(image, kWidth, kHeight, rgba);
    uint8_t* bytes = nullptr;
    int64_t size = 0;
    ASSERT_TRUE(EncodeJpeg(image, bytes, size));
    const Bytes file(bytes, bytes + size);
    std::free(bytes);
    WriteBytes(Path("written.jpg"), file);
    // The header must report sRGB, quality 80 and no interlacing.
    EXPECT_EQ(Identify(Path("written.jpg"), "%m %w %h %[colorspace] %Q %[interlace]"), "JPEG 16 8 sRGB 80 None");
    bool baseline = false;  // a start-of-frame 0 marker
    // FF C0 is the start-of-frame marker of a baseline file.
    for (size_t i = 0; i + 1 < file.size(); ++i) baseline |= file[i] == 0xFF && file[i + 1] == 0xC0;
    EXPECT_TRUE(baseline);
    const Bytes back = MagickPixels(Path("written.jpg"));
    ASSERT_EQ(back.size(), rgba.size());
    int worst = 0;
    for (size_t i = 0; i < back.size(); ++i) {
        if (i % 4 != 3) worst = std::max(worst, std::abs(back[i] - rgba[i]));
    }
    // Each colour channel must come back within 16 of the source.
    EXPECT_LE(worst, 16);

    ImageBuffer empty;
    // An empty image cannot be encoded.
    EXPECT_FALSE(EncodeJpeg(empty, bytes, size));
}
