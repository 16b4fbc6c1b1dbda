// Sprites from files, pixel arrays and the data pack, and back to files, in a
// whole program run in a forked child; fixtures are made with ImageMagick,
// files written are read back with it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "gfx2d/image_fixture.h"
#include "runtime/files/data_pack.h"
#include "runtime/gfx2d/backgrounds.h"
#include "runtime/gfx2d/draw_state.h"
#include "runtime/gfx2d/primitives.h"
#include "runtime/gfx2d/sprite_draw.h"
#include "runtime/gfx2d/sprite_files.h"
#include "runtime/gfx2d/texture_store.h"
#include "runtime/host/frame_loop.h"
#include "runtime/values/last_error.h"
#include "support/program_child.h"
#include "support/temp_dir.h"
#include "tools/mzpack/pack_writer.h"

namespace {

// The window is 160 × 120, the size the screen test and the background test check their pixel
// positions against.
void Settings(ProgramSettings& settings) {
    settings.windowWidth = 160;
    settings.windowHeight = 120;
    settings.framesPerSecond = 60;
    settings.programName = "Files";
}

// Prints a slot's record and the last error code. The scales are image size over texture size: a 4
// × 3 image in a 16 × 16 texture gives u 4/16 = 0.25 and v 3/16 = 0.1875. An empty slot prints as
// 0x0 in -1x-1 with scales of 1.
void PrintSlot(const char* name, int32_t slot) {
    const TextureRecord& record = Textures()->records[slot];
    std::printf("%s: %dx%d in %dx%d, u %g v %g, mip %s, error %d\n", name, record.width, record.height,
                record.texWidth, record.texHeight, static_cast<double>(record.uScale),
                static_cast<double>(record.vScale), record.mipTexture != 0 ? "yes" : "no", LastErrorCode());
}

// The slot's pixels as "r,g,b,a" in a line.
void PrintPixels(const char* name, int32_t slot) {
    // Each element is read as 0xAABBGGRR, red in the low byte. For example 0xFF123456 prints
    // 86,52,18,255, that is 0x56, 0x34, 0x12, then alpha 0xFF.
    BasicArray<int32_t> pixels;
    const bool read = SpriteToPixels(pixels, slot);
    // When SpriteToPixels fails, the loop does not run, so only the name and the line end are
    // printed.
    std::printf("%s:", name);
    for (int32_t i = 0; read && i < pixels.count; ++i) {
        const auto p = static_cast<uint32_t>(pixels.data[i]);
        std::printf(" %u,%u,%u,%u", p & 0xFF, p >> 8 & 0xFF, p >> 16 & 0xFF, p >> 24);
    }
    std::printf("\n");
}

class SpriteFilesTest : public TempDirTest {
protected:
    // Runs the program's main in a child started in the test's folder.
    std::string Run(void (*program)()) {
        // The child must exit with 0. Its stdout, sent to out.txt, is what each test searches for
        // its expected lines.
        EXPECT_EQ(RunMainInChild(Settings, program, dir_.string(), Path("out.txt").string()), 0);
        return ReadFile(Path("out.txt"));
    }
};

// 4 x 3: red, green, blue, the starting key colour in the first row, then
// white and black rows.
void MakeFixtures(const std::filesystem::path& dir) {
    // Single 1 × 1 pixels are joined across with +append into rows of four, and the three rows are
    // stacked with -append, giving 4 × 3. The same pixels go into a BMP3 and a PNG24, neither with
    // alpha, so colour keying applies to both. alpha.png carries its own alpha instead.
    const std::string pixels =
        "xc:red xc:lime xc:blue 'xc:rgb(255,0,128)' +append \\( xc:white xc:white xc:white xc:white +append \\) "
        "\\( xc:black xc:black xc:black xc:black +append \\) -append";
    Convert("-size 1x1 " + pixels + " BMP3:'" + (dir / "rgbk.bmp").string() + "'");
    Convert("-size 1x1 " + pixels + " PNG24:'" + (dir / "rgbk.png").string() + "'");
    Convert("-size 1x1 'xc:rgba(255,0,128,1)' 'xc:rgba(10,20,30,0.5)' +append PNG32:'" + (dir / "alpha.png").string() + "'");
    Convert("-size 16x16 xc:blue BMP3:'" + (dir / "flat.bmp").string() + "'");
}

TEST_F(SpriteFilesTest, ImagesLoadIntoSlotsWithTheirSizesAndColourKeys) {
    MakeFixtures(dir_);
    const std::string out = Run([] {
        SpriteLoad(InTestFolder("rgbk.bmp"), 1);
        PrintSlot("bmp", 1);
        PrintPixels("bmp", 1);  // the key colour transparent, filled from its one inner neighbour
        SpriteLoad(InTestFolder("rgbk.png"), 2);
        PrintSlot("png", 2);
        SpriteLoad(InTestFolder("alpha.png"), 3);  // its own alpha: no key
        PrintPixels("alpha", 3);
        // Colours here are 0x00BBGGRR, so 0x0000FF is red. With red as the key, pixel (0, 0) turns
        // transparent and takes its white fill from (1, 1). The old key colour 255,0,128 stays
        // opaque.
        SetColourKey(0x0000FF);  // red
        SpriteLoad(InTestFolder("rgbk.bmp"), 4);
        PrintPixels("red key", 4);
        SpriteLoad(InTestFolder("rgbk.bmp"), kFontSlotBase);  // a font slot: nearest filtering, no mipmapped copy
        PrintSlot("font", kFontSlotBase);
        SpriteLoadNormalMap(InTestFolder("flat.bmp"), 5);  // flat: every normal points straight out
        PrintPixels("normals", 5);
    });
    // Both the 4 × 3 BMP and the 4 × 3 PNG land in a 16 × 16 texture.
    EXPECT_NE(out.find("bmp: 4x3 in 16x16, u 0.25 v 0.1875, mip yes, error 0\n"), std::string::npos) << out;
    // Only pixels off the border count for the fill: (3, 0) takes (2, 1)'s white.
    EXPECT_NE(out.find("bmp: 255,0,0,255 0,255,0,255 0,0,255,255 255,255,255,0 "), std::string::npos) << out;
    EXPECT_NE(out.find("png: 4x3 in 16x16, u 0.25 v 0.1875, mip yes, error 0\n"), std::string::npos) << out;
    // The expected alpha pixels come from ImageMagick's own reading of the file, not from fixed
    // numbers, so the half alpha is compared as that decoder rounds it.
    const std::vector<std::string> alpha = PixelTexts(MagickPixels(Path("alpha.png")));
    ASSERT_EQ(alpha.size(), 2u);
    EXPECT_NE(out.find("alpha: " + alpha[0] + " " + alpha[1] + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("red key: 255,255,255,0 0,255,0,255 0,0,255,255 255,0,128,255 "), std::string::npos) << out;
    EXPECT_NE(out.find("font: 4x3 in 16x16, u 0.25 v 0.1875, mip no, error 0\n"), std::string::npos) << out;
    std::string normals = "normals:";
    // flat.bmp is 16 × 16, so there are 256 identical normal pixels.
    for (int i = 0; i < 256; ++i) normals += " 127,127,255,255";
    // On failure, only the first 80 characters from "normals" are shown, not the whole output.
    EXPECT_NE(out.find(normals + "\n"), std::string::npos) << out.substr(out.find("normals"), 80);
}

TEST_F(SpriteFilesTest, MissingFilesAndBadSlotsAreRefused) {
    const std::string out = Run([] {
        // Loading a missing file as 8 × 8 frames leaves slot 6 empty, with error 3.
        SpriteLoadFrames(InTestFolder("missing.png"), 6, 8, 8);
        PrintSlot("missing", 6);
        // Slot 70000 is refused with error 7 before the missing file matters. An empty name sets
        // no error.
        SpriteLoad(InTestFolder("missing.png"), 70000);
        std::printf("slot 70000: error %d\n", LastErrorCode());
        SpriteLoad("", 6);
        std::printf("empty name: error %d\n", LastErrorCode());
    });
    EXPECT_NE(out.find("missing: 0x0 in -1x-1, u 1 v 1, mip no, error 3\n"), std::string::npos) << out;
    EXPECT_NE(out.find("slot 70000: error 7\nempty name: error 0\n"), std::string::npos) << out;
}

TEST_F(SpriteFilesTest, PixelArraysGoInAndComeOutUnchanged) {
    const std::string out = Run([] {
        BasicArray<int32_t> pixels;
        ArrayDim(pixels, 8);
        // A 3 × 3 sprite needs 9 values, but only 8 are given, so the call returns false and slot
        // 7 stays 0x0.
        std::printf("3x3 from 8: %d\n", SpriteFromPixels(pixels, 7, 3, 3) ? 1 : 0);
        PrintSlot("untouched", 7);
        ArrayDim(pixels, 4);
        pixels.data[0] = static_cast<int32_t>(0xFF0000FF);  // opaque red
        pixels.data[1] = static_cast<int32_t>(0x8000FF00);  // half green
        pixels.data[2] = 0x00FF0000;                        // transparent blue
        pixels.data[3] = static_cast<int32_t>(0xFF123456);
        // Four values for 2 × 2 are accepted and read back byte for byte, including the zero-alpha
        // and half-alpha pixels.
        std::printf("2x2: %d\n", SpriteFromPixels(pixels, 7, 2, 2) ? 1 : 0);
        PrintPixels("back", 7);
    });
    EXPECT_NE(out.find("3x3 from 8: 0\nuntouched: 0x0"), std::string::npos) << out;
    EXPECT_NE(out.find("2x2: 1\nback: 255,0,0,255 0,255,0,128 0,0,255,0 86,52,18,255\n"), std::string::npos) << out;
}

TEST_F(SpriteFilesTest, PackedImagesLoadLikeFilesOnDisk) {
    MakeFixtures(dir_);
    std::vector<uint8_t> pack;
    std::string error;
    Convert("-size 8x8 xc:lime -quality 95 '" + Path("green.jpg").string() + "'");
    // The pack holds the PNG fixture and an 8 × 8 JPEG under names that exist nowhere on disk.
    // Only the pack can supply them once it is set.
    ASSERT_TRUE(BuildPack({{"packed.png", ReadBytes(Path("rgbk.png"))}, {"packed.jpg", ReadBytes(Path("green.jpg"))}},
                          PackLayout{}, pack, error))
        << error;
    WriteBytes(Path("data.pak"), pack);
    std::filesystem::remove(Path("green.jpg"));
    const std::string out = Run([] {
        SetDataPack(InTestFolder("data.pak"), InTestFolder("data.pak"));
        SpriteLoad("packed.png", 8);
        PrintSlot("packed png", 8);
        SpriteLoad("packed.jpg", 9);
        PrintSlot("packed jpg", 9);
    });
    EXPECT_NE(out.find("packed png: 4x3 in 16x16, u 0.25 v 0.1875, mip yes, error 0\n"), std::string::npos) << out;
    // An 8 × 8 image also goes into a 16 × 16 texture, so both scales are 8/16 = 0.5.
    EXPECT_NE(out.find("packed jpg: 8x8 in 16x16, u 0.5 v 0.5, mip yes, error 0\n"), std::string::npos) << out;
}

// The encoder follows the name's ending; a BMP writes non-opaque pixels in
// the starting key colour.
TEST_F(SpriteFilesTest, SavedSpritesAndScreensReadBackWithAnotherDecoder) {
    const std::string out = Run([] {
        BasicArray<int32_t> pixels;
        ArrayDim(pixels, 2);
        pixels.data[0] = static_cast<int32_t>(0xFF0000FF);
        pixels.data[1] = 0x00FF0000;  // transparent
        SpriteFromPixels(pixels, 10, 2, 1);
        // The upper-case ending .PNG still yields a PNG file, as Identify checks below.
        SaveSprite(InTestFolder("sprite.PNG"), 10);
        SaveSprite(InTestFolder("sprite.jpg"), 10);
        // A .tga name is written as BMP3. Its transparent second pixel comes back as 255,0,128,
        // the starting key colour.
        SaveSprite(InTestFolder("sprite.tga"), 10);
        // Slot 11 was never filled, so saving it fails with error 3 and writes no file.
        SaveSprite(InTestFolder("empty.png"), 11);
        std::printf("empty slot: error %d\n", LastErrorCode());
        SaveSprite("mem://00000010.1234", 10);
        std::printf("memory name: error %d\n", LastErrorCode());
        DrawFilledRect(0, 0, 160, 120, 0x00FF00);
        // The rectangle call takes x, y, width and height. The white area therefore covers x 10 to
        // 39 and y 20 to 59, which the check below tests against green.
        DrawFilledRect(10, 20, 30, 40, 0xFFFFFF);
        SaveScreen(InTestFolder("screen.png"));
        std::printf("screen: error %d, free slot %d\n", LastErrorCode(), SpriteFindFree());
    });
    EXPECT_NE(out.find("empty slot: error 3\nmemory name: error 3\nscreen: error 0, free slot 65503\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(Identify(Path("sprite.PNG"), "%m %w %h"), "PNG 2 1");
    EXPECT_EQ(PixelTexts(MagickPixels(Path("sprite.PNG"))), (std::vector<std::string>{"255,0,0,255", "0,0,255,0"}));
    EXPECT_EQ(Identify(Path("sprite.jpg"), "%m %w %h"), "JPEG 2 1");
    EXPECT_EQ(Identify(Path("sprite.tga"), "%m %w %h"), "BMP3 2 1");  // the 40-byte header
    // Read back, the transparent pixel has become the key colour at full alpha, while the red
    // pixel is kept unchanged.
    EXPECT_EQ(PixelTexts(MagickPixels(Path("sprite.tga"))), (std::vector<std::string>{"255,0,0,255", "255,0,128,255"}));
    EXPECT_FALSE(std::filesystem::exists(Path("empty.png")));
    const Bytes screen = MagickPixels(Path("screen.png"));
    // The saved screen is 160 × 120 pixels, 4 bytes each.
    ASSERT_EQ(screen.size(), 160u * 120u * 4u);
    for (int y = 0; y < 120; ++y) {
        for (int x = 0; x < 160; ++x) {
            const uint8_t* p = &screen[static_cast<size_t>(y * 160 + x) * 4];
            const bool white = x >= 10 && x < 40 && y >= 20 && y < 60;
            ASSERT_EQ(PixelTexts(p, 1)[0], white ? "255,255,255,255" : "0,255,0,255") << x << "," << y;
        }
    }
}

TEST_F(SpriteFilesTest, BackgroundImagesAreDrawnUnderEveryFrame) {
    // The background image is 200 × 100 and blue, with a red rectangle from (150, 50) to (199,
    // 99).
    Convert("-size 200x100 xc:blue -fill red -draw 'rectangle 150,50 199,99' PNG24:'" + Path("back.png").string() + "'");
    const std::string out = Run([] {
        BackgroundLoad(InTestFolder("back.png"));
        PresentFrame();
        PresentFrame();
        // Pixels print as 0x00BBGGRR, so ff0000 is blue at (10, 10) and 0000ff is red at (155,
        // 55). Reading red at (155, 55) means the image is drawn at its own pixel size from the
        // window corner. Scaled to 160 × 120, that point would map to y 45.8, which is blue.
        std::printf("%06x %06x error %d\n", ReadScreenPixel(10, 10), ReadScreenPixel(155, 55), LastErrorCode());
        BackgroundLoad(InTestFolder("missing.png"));
        PresentFrame();
        // After a failed load, error 3 is set and (10, 10) reads 000000, so the earlier blue
        // background is no longer drawn.
        std::printf("%06x error %d\n", ReadScreenPixel(10, 10), LastErrorCode());
    });
    EXPECT_NE(out.find("ff0000 0000ff error 0\n000000 error 3\n"), std::string::npos) << out;
}

}  // namespace
