// Bitmap fonts on screen: text drawn in one program frame and read back from
// the X server, against the image its font's own pixels and the layout rules
// give. The fixture fonts are 256 × 128 24-bit BMPs made here (black is
// transparent in fonts); the text is drawn over blue so that holes show.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "gfx2d/display/frame_fixture.h"
#include "gfx2d/font_fixture.h"
#include "gfx2d/image_fixture.h"
#include "runtime/gfx2d/bitmap_fonts.h"
#include "runtime/gfx2d/primitives.h"
#include "runtime/gfx2d/texture_store.h"
#include "runtime/values/last_error.h"

namespace {

constexpr int kFontWidth = 256, kFontHeight = 128, kCell = 16;

// Every pixel of the fixture font its own colour, with black holes.
uint32_t PatternPixel(int x, int y) {
    if ((x * 3 + y * 5) % 7 == 0) return 0;
    return static_cast<uint32_t>(x) << 16 | static_cast<uint32_t>(2 * y) << 8 | 0x80;
}

// The same pattern, inked only in columns from..to of a cell.
struct InkedColumns {
    int c, from, to;
};
const InkedColumns kProportional[] = {{'A', 3, 9}, {'B', 5, 15}, {'j', 2, 5}};

uint32_t ProportionalPixel(int x, int y) {
    const int c = y / kCell * 16 + x / kCell, column = x % kCell;
    for (const InkedColumns& ink : kProportional) {
        if (ink.c == c && column >= ink.from && column <= ink.to) return PatternPixel(x, y);
    }
    return 0;
}

// Writes the font through ImageMagick from raw RGB bytes; returns the pixels
// as ImageMagick reads them back, 0xRRGGBB.
std::vector<uint32_t> WriteFont(const std::filesystem::path& file, uint32_t (*pixel)(int, int)) {
    Bytes rgb;
    for (int y = 0; y < kFontHeight; ++y) {
        for (int x = 0; x < kFontWidth; ++x) {
            const uint32_t p = pixel(x, y);
            rgb.insert(rgb.end(), {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p)});
        }
    }
    const std::filesystem::path raw = file.string() + ".rgb";
    WriteBytes(raw, rgb);
    Convert("-size 256x128 -depth 8 rgb:'" + raw.string() + "' BMP3:'" + file.string() + "'");
    const Bytes rgba = MagickPixels(file);
    std::vector<uint32_t> pixels;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
        pixels.push_back(uint32_t{rgba[i]} << 16 | uint32_t{rgba[i + 1]} << 8 | rgba[i + 2]);
    }
    EXPECT_EQ(pixels.size(), static_cast<size_t>(kFontWidth * kFontHeight));
    return pixels;
}

// Copies a w × h part of the font image from (fx, fy) to (x, y): black is
// transparent, so blue shows there.
void ExpectPart(Canvas& canvas, const std::vector<uint32_t>& font, int fx, int fy, int w, int h, int x, int y) {
    for (int dy = 0; dy < h; ++dy) {
        for (int dx = 0; dx < w; ++dx) {
            const uint32_t p = font[static_cast<size_t>((fy + dy) * kFontWidth + fx + dx)];
            canvas.Put(x + dx, y + dy, p != 0 ? p : Shown(kBlue));
        }
    }
}

// A fixed-width character of the fixture font at (x, y).
void ExpectCharacter(Canvas& canvas, const std::vector<uint32_t>& font, int c, int x, int y) {
    ExpectPart(canvas, font, c % 16 * kCell, c / 16 * kCell, kCell, kCell, x, y);
}

// A character of the built-in font at (x, y), by its rules.
void ExpectDefaultCharacter(Canvas& canvas, int c, int x, int y) {
    for (int dy = 0; dy < 8; ++dy) {
        for (int dx = 0; dx < 8; ++dx) {
            const std::array<uint8_t, 4> p = DefaultFontRulePixel(c % 16 * 8 + dx, c / 16 * 8 + dy);
            canvas.Put(x + dx, y + dy, p[3] != 0 ? uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2] : Shown(kBlue));
        }
    }
}

BasicString In(const char* name) { return StringConcat(StringConcat(gDirectory.c_str(), "/"), name); }

void Blue() { DrawFilledRect(0, 0, kWidth, kHeight, kBlue); }

class FontsTest : public FrameTest {};

TEST_F(FontsTest, FixedWidthTextShowsTheFontsOwnCellsFromTheRoundedUpPosition) {
    const std::vector<uint32_t> font = WriteFont(Path("font.bmp"), PatternPixel);
    const auto shown = Render([] {
        Blue();
        FontLoad(In("font.bmp"), 2);
        std::printf("load %d\n", LastErrorCode());
        PrintText("AB", 10, 20, 0);
        const int32_t advance = PrintText("AB", 10.2, 60.7, 0);
        std::printf("advance %d width %d\n", advance, TextWidth("AB", 0));
    });
    EXPECT_NE(output_.find("load 0\nadvance 32 width 32\n"), std::string::npos) << output_;
    Canvas expected;
    expected.Fill(0, 0, kWidth, kHeight, kBlue);
    for (const int y : {20, 61}) {
        const int x = y == 20 ? 10 : 11;
        ExpectCharacter(expected, font, 'A', x, y);  // x to x + 16, y to y + 16
        ExpectCharacter(expected, font, 'B', x + 16, y);
    }
    ExpectImage(shown, expected);
}

// A ends in a spacing column, B touches its cell's edge, the space is as wide
// as j (5) and shows its own empty cell.
TEST_F(FontsTest, ProportionalTextAdvancesByTheMeasuredWidths) {
    const std::vector<uint32_t> font = WriteFont(Path("font.bmp"), ProportionalPixel);
    const auto shown = Render([] {
        Blue();
        FontLoad(In("font.bmp"), 0);
        const int32_t advance = PrintText("AB A", 10, 20, 1);
        std::printf("advance %d width %d fixed %d\n", advance, TextWidth("AB A", 1), TextWidth("AB A", 0));
    });
    EXPECT_NE(output_.find("advance 32 width 32 fixed 64\n"), std::string::npos) << output_;
    Canvas expected;
    expected.Fill(0, 0, kWidth, kHeight, kBlue);
    ExpectPart(expected, font, 16 + 3, 64, 8, kCell, 10, 20);  // A: columns 3 to 10 of its cell
    ExpectPart(expected, font, 32 + 5, 64, 11, kCell, 18, 20);  // B: columns 5 to 15
    ExpectPart(expected, font, 16 + 3, 64, 8, kCell, 34, 20);  // after the space, 29 to 33
    ExpectImage(shown, expected);
}

void PrintFont(const char* what) {
    const TextureRecord& record = Textures()->records[kFontSlotBase + Fonts()->current];
    std::printf("%s: error %d, font %d, %dx%d\n", what, LastErrorCode(), Fonts()->current, record.width, record.height);
}

// Bad slots change nothing; a file that cannot be loaded leaves the built-in
// font in its slot; JPEG is no font format; an empty name empties the slot.
TEST_F(FontsTest, FailuresKeepTheCurrentFontOrPutTheBuiltInOneInItsPlace) {
    const std::vector<uint32_t> font = WriteFont(Path("font.bmp"), PatternPixel);
    Convert("'" + Path("font.bmp").string() + "' '" + Path("font.jpg").string() + "'");
    const auto shown = Render([] {
        Blue();
        FontLoad(In("font.bmp"), 3);
        FontSelect(32);
        PrintFont("select 32");
        FontSelect(-1);
        PrintFont("select -1");
        PrintText("A", 10, 10, 0);
        FontLoad(In("missing.bmp"), 40);
        PrintFont("load 40");
        std::printf("spare slot %d\n", Textures()->records[kSlotCount - 1].width);
        FontLoad(In("font.jpg"), 5);
        PrintFont("jpeg");
        FontLoad(In("missing.bmp"), 4);
        PrintFont("missing");
        PrintText("Hi", 10, 50, 0);
        FontLoad("", 3);
        PrintFont("empty name");
        std::printf("font 3: %d\n", Textures()->records[kFontSlotBase + 3].width);
    });
    EXPECT_NE(output_.find("select 32: error 7, font 3, 256x128\n"
                           "select -1: error 7, font 3, 256x128\n"
                           "load 40: error 7, font 3, 256x128\n"
                           "spare slot 0\n"
                           "jpeg: error 3, font 5, 128x64\n"
                           "missing: error 3, font 4, 128x64\n"
                           "empty name: error 0, font 4, 128x64\n"
                           "font 3: 0\n"),
              std::string::npos)
        << output_;
    Canvas expected;
    expected.Fill(0, 0, kWidth, kHeight, kBlue);
    ExpectCharacter(expected, font, 'A', 10, 10);
    ExpectDefaultCharacter(expected, 'H', 10, 50);
    ExpectDefaultCharacter(expected, 'i', 18, 50);
    ExpectImage(shown, expected);
}

// No smalfont file lies beside the test program, nor in its data pack.
TEST_F(FontsTest, TheProgramStartsWithTheBuiltInFontInSlot0) {
    const auto shown = Render([] {
        Blue();
        PrintFont("start");
        PrintText("Hi!", 10, 20, 1);
    });
    EXPECT_NE(output_.find("start: error 0, font 0, 128x64\n"), std::string::npos) << output_;
    Canvas expected;
    expected.Fill(0, 0, kWidth, kHeight, kBlue);
    ExpectDefaultCharacter(expected, 'H', 10, 20);
    ExpectDefaultCharacter(expected, 'i', 18, 20);
    ExpectDefaultCharacter(expected, '!', 26, 20);
    ExpectImage(shown, expected);
}

}  // namespace
