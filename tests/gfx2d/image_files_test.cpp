/*
 * Tests saving and loading image files. The file kind is chosen from the name's ending. Encoder
 * output is read back with ImageMagick. A save must never leave a partial or stray file, even when
 * writing fails or the target path is a folder. Decoding tries its decoders in turn, from disk or
 * from a registered memory block, and files become packed program pixels while the last-error code
 * is set. ImageFilesTest gives each test a temporary folder and a 64 × 64 noise image in which
 * every seventh pixel is transparent.
 */
#include "runtime/gfx2d/image_files.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>

#include "image_fixture.h"
#include "runtime/files/memory_file.h"
#include "runtime/values/last_error.h"
#include "support/child_program.h"
#include "support/memory_block.h"
#include "support/temp_dir.h"

namespace {

// A 24-bit bottom-up BMP of 3 × 3 pixels given top row first as R, G, B.
Bytes SmallBmp(const std::vector<Bytes>& rgbTopFirst) {
    Bytes file = {'B', 'M'};
    // The file size is the 54-byte headers plus three rows of 12 bytes.
    PutU32(file, 54 + 12 * 3);
    PutU32(file, 0);
    // The pixel data starts right after the 14-byte file header and the 40-byte info header.
    PutU32(file, 54);
    // The info header size is 40, then width 3 and height 3. A positive height means rows are
    // stored bottom-up.
    for (uint32_t v : {40u, 3u, 3u}) PutU32(file, v);
    PutU16(file, 1);
    PutU16(file, 24);
    // Compression, image size, resolution and colour counts are all zero.
    for (int i = 0; i < 6; ++i) PutU32(file, 0);
    for (int row = 2; row >= 0; --row) {
        for (int x = 0; x < 3; ++x) {
            const Bytes& p = rgbTopFirst[static_cast<size_t>(row * 3 + x)];
            // BMP stores each pixel as blue, green, red.
            file.insert(file.end(), {p[2], p[1], p[0]});
        }
        // Three pixels take 9 bytes, so 3 zero bytes pad each row to 12, a multiple of four.
        file.insert(file.end(), 3, 0);
    }
    return file;
}

std::vector<std::string> FolderEntries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    // Sorting keeps the comparisons independent of the order the directory returns its entries in.
    std::sort(names.begin(), names.end());
    return names;
}

class ImageFilesTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        // Noise, so that the encoders' output is not tiny.
        Bytes rgba;
        uint32_t seed = 12345;
        for (int i = 0; i < 64 * 64; ++i) {
            for (int c = 0; c < 4; ++c) {
                // A fixed seed gives the same noise on every run. The shift keeps the higher bits,
                // which vary more.
                seed = seed * 1103515245u + 12345u;
                rgba.push_back(static_cast<uint8_t>(seed >> 16));
            }
            // Pixel 0, and every seventh after it, gets alpha 0 and the rest are opaque, so both
            // the PNG alpha path and the BMP fill path are exercised.
            rgba.back() = i % 7 == 0 ? 0 : 255;
        }
        FillImage(image_, 64, 64, rgba);
        // The source bytes are kept to compare against what the files read back as.
        rgba_ = rgba;
    }

    ImageBuffer image_;
    Bytes rgba_;
};

}  // namespace

TEST(ImageFileKind, ChosenByTheNamesEndingInAnyCase) {
    // Only a ".png" ending with at least one character before it gives PNG, in any letter case.
    // Any name ending in "jpg", even without a dot, gives JPEG. ".jpeg", ".tga", ".bmp" and the
    // empty name all fall back to BMP.
    const std::pair<const char*, ImageFileKind> cases[] = {
        {"shot.png", ImageFileKind::Png},   {"A.PNG", ImageFileKind::Png},      {"dir/x.Png", ImageFileKind::Png},
        {".png", ImageFileKind::Bmp},       {"apng", ImageFileKind::Bmp},       {"x.png.bak", ImageFileKind::Bmp},
        {"x.jpg", ImageFileKind::Jpeg},     {"X.JPG", ImageFileKind::Jpeg},     {"xjpg", ImageFileKind::Jpeg},
        {"jpg", ImageFileKind::Jpeg},       {"x.jpeg", ImageFileKind::Bmp},     {"x.tga", ImageFileKind::Bmp},
        {"x.bmp", ImageFileKind::Bmp},      {"", ImageFileKind::Bmp},
    };
    for (const auto& [name, kind] : cases) EXPECT_EQ(ImageFileKindOf(name), kind) << name;
}

TEST_F(ImageFilesTest, SavedFilesReadBackInTheirKind) {
    ASSERT_TRUE(EncodeImageFile(Path("shot.PNG").c_str(), image_));
    // PNG must read back byte for byte, alpha included.
    EXPECT_EQ(Identify(Path("shot.PNG"), "%m %w %h"), "PNG 64 64");
    EXPECT_EQ(MagickPixels(Path("shot.PNG")), rgba_);

    ASSERT_TRUE(EncodeImageFile(Path("shot.jpg").c_str(), image_));
    EXPECT_EQ(Identify(Path("shot.jpg"), "%m %w %h %Q"), "JPEG 64 64 80");

    // Anything else: a 24-bit BMP whose pixels that are not opaque are (255, 0, 128).
    ASSERT_TRUE(EncodeImageFile(Path("shot.tga").c_str(), image_));
    EXPECT_EQ(Identify(Path("shot.tga"), "%m %w %h"), "BMP3 64 64");  // the 40-byte header
    // Pixels that are not opaque become (255, 0, 128), and every alpha becomes 255, because a
    // 24-bit BMP holds no alpha.
    Bytes expected = rgba_;
    for (size_t i = 0; i < expected.size(); i += 4) {
        if (expected[i + 3] != 255) std::copy_n(Bytes{255, 0, 128}.begin(), 3, expected.begin() + static_cast<std::ptrdiff_t>(i));
        expected[i + 3] = 255;
    }
    EXPECT_EQ(PixelTexts(MagickPixels(Path("shot.tga"))), PixelTexts(expected));
    // Byte 28 is the info header's bits-per-pixel field: 14 bytes of file header plus 14 into the
    // info header.
    EXPECT_EQ(ReadBytes(Path("shot.tga"))[28], 24);  // bits a pixel
}

TEST_F(ImageFilesTest, MemoryFileNamesAndEmptyImagesAreNeverWritten) {
    // None of the three names built from this block's name may be written: the block must keep its
    // 64 bytes of 0x11.
    const RegisteredBlock block(Bytes(64, 0x11));
    for (const char* ending : {"", ".png", ".jpg"}) {
        const BasicString name = StringConcat(block.Name(), ending);
        EXPECT_FALSE(EncodeImageFile(name, image_)) << ending;
    }
    EXPECT_EQ(block.Bytes(), std::string(64, '\x11'));
    EXPECT_FALSE(std::filesystem::exists("mem:"));

    ImageBuffer empty;
    EXPECT_FALSE(EncodeImageFile(Path("empty.png").c_str(), empty));
    EXPECT_FALSE(EncodeImageFile("", image_));
    // The folder stays empty, so a refused save leaves no temporary file behind either.
    EXPECT_EQ(FolderEntries(dir_), std::vector<std::string>{});
}

TEST_F(ImageFilesTest, ASaveReplacesAnOldFileOnlyWhenWhole) {
    WriteBytes(Path("shot.png"), {'o', 'l', 'd'});
    ASSERT_TRUE(EncodeImageFile(Path("shot.png").c_str(), image_));
    EXPECT_EQ(MagickPixels(Path("shot.png")), rgba_);
    // A successful save over an old file leaves only the target, with no leftover entries.
    EXPECT_EQ(FolderEntries(dir_), (std::vector<std::string>{"shot.png"}));

    // A save that fails in the middle of writing: the file system takes no
    // more than 1000 bytes a file in this child.
    WriteBytes(Path("kept.png"), {'o', 'l', 'd'});
    // The child caps file size at 1000 bytes, which the noise PNG exceeds. It ignores SIGXFSZ so
    // an oversized write returns an error instead of killing the process. It exits 0 only when the
    // encode reports failure.
    const pid_t child = StartChild(
        [&] {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{1000, 1000};
            setrlimit(RLIMIT_FSIZE, &limit);
            _exit(EncodeImageFile(Path("kept.png").c_str(), image_) ? 1 : 0);
        },
        Path("child.out").string());
    EXPECT_EQ(WaitChild(child, 20000), 0);
    // The failed save must leave the old bytes in place.
    EXPECT_EQ(ReadBytes(Path("kept.png")), (Bytes{'o', 'l', 'd'}));
    // The child's output file is removed so the listing shows only what the saves left.
    std::filesystem::remove(Path("child.out"));
    EXPECT_EQ(FolderEntries(dir_), (std::vector<std::string>{"kept.png", "shot.png"}));

    // No folder to write in, or a folder with files where the file should go.
    EXPECT_FALSE(EncodeImageFile(Path("missing/shot.png").c_str(), image_));
    std::filesystem::create_directories(Path("full.bmp"));
    WriteBytes(Path("full.bmp") / "inside", {'x'});
    // A non-empty folder at the target path makes the save fail and leaves its contents alone.
    EXPECT_FALSE(EncodeImageFile(Path("full.bmp").c_str(), image_));
    EXPECT_EQ(ReadBytes(Path("full.bmp") / "inside"), Bytes{'x'});
    // The failed saves added no entries to the folder.
    EXPECT_EQ(FolderEntries(dir_), (std::vector<std::string>{"full.bmp", "kept.png", "shot.png"}));

    // An empty folder of that name goes, as the old file would.
    std::filesystem::create_directories(Path("empty.bmp"));
    // An empty folder at the target path is replaced by the saved file.
    ASSERT_TRUE(EncodeImageFile(Path("empty.bmp").c_str(), image_));
    EXPECT_TRUE(std::filesystem::is_regular_file(Path("empty.bmp")));
}

TEST_F(ImageFilesTest, DecodingTriesBmpThenPngThenJpegFromDiskOrMemory) {
    ASSERT_TRUE(EncodeImageFile(Path("a.bmp").c_str(), image_));
    ASSERT_TRUE(EncodeImageFile(Path("a.png").c_str(), image_));
    ASSERT_TRUE(EncodeImageFile(Path("a.jpg").c_str(), image_));
    WriteBytes(Path("text.bmp"), {'h', 'i', '\n'});
    struct Case {
        const char* name;
        bool all, fontWay, alpha;
    };
    // BMP and PNG decode both with all decoders and with BmpOrPng. JPEG decodes only with all
    // decoders. Only PNG reports its own alpha. Text in a .bmp file and a missing file fail
    // everywhere.
    const Case cases[] = {
        {"a.bmp", true, true, false},
        {"a.png", true, true, true},
        {"a.jpg", true, false, false},  // the font loader never tries JPEG
        {"text.bmp", false, false, false},
        {"missing.png", false, false, false},
    };
    for (const Case& c : cases) {
        ImageBuffer image;
        EXPECT_EQ(DecodeImageFile(image, Path(c.name).c_str(), kNoColourKey), c.all) << c.name;
        if (c.all) {
            EXPECT_EQ(image.width, 64);
            EXPECT_EQ(image.alphaFromFile, c.alpha) << c.name;
        }
        ImageBuffer fontImage;
        EXPECT_EQ(DecodeImageFile(fontImage, Path(c.name).c_str(), kNoColourKey, ImageDecoders::BmpOrPng), c.fontWay)
            << c.name;
        // A missing file has no bytes to register as a memory block.
        if (!std::filesystem::exists(Path(c.name))) continue;
        const RegisteredBlock block(ReadBytes(Path(c.name)));
        ImageBuffer memoryImage;
        // Decoding from the memory block must give the same result, and the same pixels, as
        // decoding from disk.
        EXPECT_EQ(DecodeImageFile(memoryImage, block.Name(), kNoColourKey), c.all) << c.name;
        if (c.all) {
            EXPECT_EQ(PixelTexts(memoryImage), PixelTexts(image)) << c.name;
        }
    }
}

TEST_F(ImageFilesTest, PixelsForProgramsAreKeyedFilledAndPackedAsAbgr) {
    // The top-left pixel has the key colour; the only pixel inside the border
    // is the centre, so the keyed pixel takes the centre's colour with alpha 0.
    const Bytes key = {255, 0, 128}, centre = {10, 20, 30}, other = {1, 2, 3};
    // The top-left pixel is the key colour, the centre is (10, 20, 30), and the bottom-right is
    // (200, 100, 50).
    WriteBytes(Path("keyed.bmp"), SmallBmp({key, other, other, other, centre, other, other, other, {200, 100, 50}}));
    BasicArray<int32_t> pixels;
    int32_t width = 0, height = 0;
    // Clearing first means the code checked below comes from this call alone.
    ClearLastError();
    ASSERT_TRUE(ImageFileToPixels(Path("keyed.bmp").c_str(), 0x008000FF, width, height, pixels));
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 3);
    ASSERT_EQ(pixels.count, 9);
    // Pixels pack as 0xAABBGGRR. The keyed pixel becomes blue 30 (0x1E), green 20 (0x14), red 10
    // (0x0A), with alpha 0.
    EXPECT_EQ(static_cast<uint32_t>(pixels.data[0]), 0x001E140Au);
    EXPECT_EQ(static_cast<uint32_t>(pixels.data[1]), 0xFF030201u);
    EXPECT_EQ(static_cast<uint32_t>(pixels.data[4]), 0xFF1E140Au);
    // Red 200, green 100 and blue 50 pack as C8, 64 and 32, opaque.
    EXPECT_EQ(static_cast<uint32_t>(pixels.data[8]), 0xFF3264C8u);
    EXPECT_EQ(LastErrorCode(), 0);

    // A file with its own alpha keeps the colour of its transparent pixels.
    ASSERT_TRUE(EncodeImageFile(Path("alpha.png").c_str(), image_));
    ASSERT_TRUE(ImageFileToPixels(Path("alpha.png").c_str(), 0x008000FF, width, height, pixels));
    ASSERT_EQ(pixels.count, 64 * 64);
    // Pixel 0 of the noise has alpha 0, so the top byte is 0 and the file's own RGB is kept rather
    // than filled.
    EXPECT_EQ(static_cast<uint32_t>(pixels.data[0]),
              uint32_t{rgba_[0]} | uint32_t{rgba_[1]} << 8 | uint32_t{rgba_[2]} << 16);

    // Not found: "no such file"; found but no decoder takes it: just false.
    EXPECT_FALSE(ImageFileToPixels(Path("missing.bmp").c_str(), kNoColourKey, width, height, pixels));
    // Only a missing file sets an error code; a file no decoder accepts fails with the code still
    // 0.
    EXPECT_EQ(LastErrorCode(), kErrorNoSuchFile);
    ClearLastError();
    WriteBytes(Path("text.png"), {'n', 'o'});
    EXPECT_FALSE(ImageFileToPixels(Path("text.png").c_str(), kNoColourKey, width, height, pixels));
    EXPECT_EQ(LastErrorCode(), 0);
}
