// Bitmap fonts apart from GL: glyph measurement over font images of each
// shape, text widths, the quads a text is laid out with, and the built-in
// font's image against its rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx2d/font_fixture.h"
#include "gfx2d/image_fixture.h"
#include "runtime/gfx2d/font_glyphs.h"

namespace {

// A transparent font image with ink (alpha 255, or the given alpha) at pixels.
void MakeFont(ImageBuffer& image, int32_t width, int32_t height) {
    ASSERT_TRUE(SizeImageBuffer(image, width, height));
}
void Ink(ImageBuffer& image, int32_t x, int32_t y, uint8_t alpha = 255) {
    uint8_t* pixel = image.pixels + (static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)) * 4;
    pixel[0] = pixel[1] = pixel[2] = 200;
    pixel[3] = alpha;
}
// Ink down a whole column of a cell (16 × 16 cells of a 256 × 128 image).
void InkColumn(ImageBuffer& image, int32_t c, int32_t column) {
    for (int32_t y = 0; y < 16; ++y) Ink(image, c % 16 * 16 + column, c / 16 * 16 + y);
}

struct Expected {
    int c;
    int left, advance;
    float u0, u1;  // in texels of the 256-wide texture
};

TEST(FontGlyphsTest, GlyphsAreMeasuredWithTheirSpacingColumnAndTheSpaceTakesTheWidthOfJ) {
    ImageBuffer image;
    MakeFont(image, 256, 128);
    for (int32_t x = 3; x <= 9; ++x) InkColumn(image, 'A', x);  // stops short: a spacing column
    for (int32_t x = 5; x <= 15; ++x) InkColumn(image, 'B', x);  // touches the right edge: none
    Ink(image, 'C' % 16 * 16 + 4, 'C' / 16 * 16 + 15);           // one pixel in the cell's bottom row
    Ink(image, 'D' % 16 * 16 + 6, 'D' / 16 * 16 + 2, 1);         // the faintest alpha is ink
    uint8_t* colourOnly = image.pixels + (static_cast<size_t>('E' / 16 * 16 + 3) * 256 + 'E' % 16 * 16 + 2) * 4;
    colourOnly[0] = 255;                                          // colour without alpha is not
    for (int32_t x = 2; x <= 5; ++x) InkColumn(image, 'j', x);
    InkColumn(image, ' ', 7);  // the space's own ink, kept in 160 only
    GlyphRecord glyphs[kFontGlyphs];
    MeasureFontGlyphs(image, glyphs);

    const Expected cases[] = {
        {'A', 3, 8, 16 + 3, 16 + 11},
        {'B', 5, 11, 32 + 5, 32 + 16},
        {'C', 4, 2, 48 + 4, 48 + 6},
        {'D', 6, 2, 64 + 6, 64 + 8},
        {'E', 0, 16, 80, 80},  // empty: the full cell, no texture width
        {'j', 2, 5, 160 + 2, 160 + 7},
        {' ', 7, 5, 0, 5},            // j's advance and texture width, from the left of the texture
        {160, 7, 2, 7, 9},            // the space as measured, copied before j changed it
        {'A' + 128, 3, 8, 16 + 3, 16 + 11},
        {'E' + 128, 0, 16, 80, 80},
    };
    for (const Expected& e : cases) {
        SCOPED_TRACE(e.c);
        EXPECT_EQ(glyphs[e.c].left, e.left);
        EXPECT_EQ(glyphs[e.c].advance, e.advance);
        EXPECT_FLOAT_EQ(glyphs[e.c].u0, e.u0 / 256);
        EXPECT_FLOAT_EQ(glyphs[e.c].u1, e.u1 / 256);
    }
}

// One pixel of ink in column 4 of the bottom row of the cell of character 83
// (column 3, row 5) by the shape's own cell height; which characters see it
// tells the layout.
TEST(FontGlyphsTest, TheImageShapeDecidesTheCharactersAndTheirCells) {
    const struct {
        int32_t width, height;
        int32_t characters, cellHeight;
    } shapes[] = {{256, 128, 128, 16}, {256, 256, 128, 32}, {256, 512, 256, 32}};
    for (const auto& shape : shapes) {
        SCOPED_TRACE(std::to_string(shape.width) + "x" + std::to_string(shape.height));
        EXPECT_EQ(FontCharacterCount(shape.width, shape.height), shape.characters);
        ImageBuffer image;
        MakeFont(image, shape.width, shape.height);
        Ink(image, 3 * 16 + 4, 5 * shape.cellHeight + shape.cellHeight - 1);
        GlyphRecord glyphs[kFontGlyphs];
        for (GlyphRecord& glyph : glyphs) glyph = GlyphRecord{99, 99, 9, 9};
        MeasureFontGlyphs(image, glyphs);
        EXPECT_EQ(glyphs[83].left, 4);
        EXPECT_EQ(glyphs[83].advance, 2);
        EXPECT_EQ(glyphs[82].advance, 16);  // its neighbour is empty
        if (shape.characters == 128) {
            EXPECT_EQ(glyphs[83 + 128].left, 4);  // the upper half repeats the lower
        } else {
            EXPECT_EQ(glyphs[83 + 128].advance, 16);  // a cell of its own, empty
            EXPECT_EQ(glyphs[83 + 128].left, 0);
        }
    }
}

TEST(FontGlyphsTest, TextWidthsSumAdvancesOrCountCells) {
    GlyphRecord glyphs[kFontGlyphs];
    for (int c = 0; c < kFontGlyphs; ++c) glyphs[c].advance = static_cast<uint8_t>(c % 7 + 1);
    const std::string high = "A\xC1";  // 0xC1 = 193: indexes the table directly
    const struct {
        std::string text;
        bool proportional;
        int32_t width;
    } cases[] = {
        {"", false, 0},
        {"", true, 0},
        {"AB", false, 32},
        {"AB", true, 'A' % 7 + 1 + 'B' % 7 + 1},
        {high, true, 'A' % 7 + 1 + 193 % 7 + 1},
        {high, false, 32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + (c.proportional ? " proportional" : " fixed"));
        EXPECT_EQ(GlyphTextWidth(glyphs, 256, TextView(c.text.data(), static_cast<int32_t>(c.text.size())),
                                 c.proportional),
                  c.width);
    }
}

// Corners as x, y, s, t.
std::vector<std::vector<float>> Corners(const GrowArray<TextVertex>& vertices) {
    std::vector<std::vector<float>> corners;
    for (const TextVertex& v : vertices) {
        EXPECT_EQ(v.z, 0);
        corners.push_back({v.x, v.y, v.s, v.t});
    }
    return corners;
}

TEST(FontGlyphsTest, TextIsLaidOutAsOneStripFromTheRoundedUpPosition) {
    GlyphRecord glyphs[kFontGlyphs];
    glyphs['A'] = GlyphRecord{3, 8, 19 / 256.0f, 27 / 256.0f};
    GrowArray<TextVertex> vertices;
    int32_t advance = 0;
    // 256 x 128 in a 256 x 128 texture: 128 characters, 16 x 16 cells; A in column 1, row 4.
    const FontTexture wide{256, 128, 1, 1};
    ASSERT_EQ(LayoutText(glyphs, wide, "AA", 10.2, 20.7, false, vertices, advance), 8);
    EXPECT_EQ(advance, 32);
    const float t0 = 3 / 8.0f, t1 = 4 / 8.0f, s0 = 1 / 16.0f, s1 = 2 / 16.0f;
    const std::vector<std::vector<float>> fixed = {{11, 37, s0, t0}, {11, 21, s0, t1}, {27, 37, s1, t0},
                                                   {27, 21, s1, t1}, {27, 37, s0, t0}, {27, 21, s0, t1},
                                                   {43, 37, s1, t0}, {43, 21, s1, t1}};
    EXPECT_EQ(Corners(vertices), fixed);

    ASSERT_EQ(LayoutText(glyphs, wide, "A", 0, 0, true, vertices, advance), 4);
    EXPECT_EQ(advance, 8);
    const float u0 = 19 / 256.0f, u1 = 27 / 256.0f;
    EXPECT_EQ(Corners(vertices), (std::vector<std::vector<float>>{{0, 16, u0, t0}, {0, 0, u0, t1}, {8, 16, u1, t0}, {8, 0, u1, t1}}));

    // A 128-character font ends at byte 128 (character 0), a 256-character one
    // draws it; in a 256 x 512 image (half the texture's height) A lies in row 4 of 16.
    const std::string text = "A\x80" "A";
    const TextView view(text.data(), 3);
    EXPECT_EQ(LayoutText(glyphs, wide, view, 0, 0, false, vertices, advance), 4);
    const FontTexture tall{256, 512, 1, 0.5f};
    ASSERT_EQ(LayoutText(glyphs, tall, view, 0, 0, false, vertices, advance), 12);
    EXPECT_FLOAT_EQ(vertices[0].t, 0.5f / 16 * 11);
    EXPECT_FLOAT_EQ(vertices[1].t, 0.5f / 16 * 12);
    EXPECT_FLOAT_EQ(vertices[0].y, 32);
    EXPECT_EQ(LayoutText(glyphs, wide, "", 0, 0, false, vertices, advance), 0);
}

TEST(FontGlyphsTest, TheBuiltInFontIsItsGlyphsOutlinedInTheirOwnCells) {
    ImageBuffer image;
    ASSERT_TRUE(MakeDefaultFontImage(image));
    ASSERT_EQ(image.width, 128);
    ASSERT_EQ(image.height, 64);
    int white = 0, outline = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 128; ++x) {
            const std::array<uint8_t, 4> rule = DefaultFontRulePixel(x, y);
            const uint8_t* pixel = image.pixels + (static_cast<size_t>(y) * 128 + static_cast<size_t>(x)) * 4;
            ASSERT_EQ(PixelTexts(pixel, 1)[0], PixelTexts(rule.data(), 1)[0]) << x << "," << y;
            white += rule[0] == 255;
            outline += rule[0] == 8;
        }
    }
    EXPECT_GT(white, 300);
    EXPECT_GT(outline, white);
    // The rule keeps every outline in its glyph's cell. These glyphs reach
    // their cell's bottom row, so the comparison above covers an outline
    // that would fall into the cell below (g, j) or past the image (p, q, y
    // in the last cell row).
    for (const int c : {'g', 'j', 'p', 'q', 'y'}) {
        bool bottom = false;
        for (int gx = 0; gx < kDefaultGlyphColumns; ++gx) bottom = bottom || DefaultGlyphSet(c, gx, kDefaultGlyphRows - 1);
        EXPECT_TRUE(bottom) << static_cast<char>(c);
    }

    GlyphRecord glyphs[kFontGlyphs];
    DefaultFontGlyphs(glyphs);
    for (const int c : {0, 33, 65, 127, 128, 255}) {
        SCOPED_TRACE(c);
        EXPECT_EQ(glyphs[c].left, 0);
        EXPECT_EQ(glyphs[c].advance, 8);
        EXPECT_FLOAT_EQ(glyphs[c].u0, static_cast<float>(c % 16 * 8) / 128);
        EXPECT_FLOAT_EQ(glyphs[c].u1, static_cast<float>(c % 16 * 8 + 8) / 128);
    }
}

}  // namespace
