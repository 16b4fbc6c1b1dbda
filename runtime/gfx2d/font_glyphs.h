// Bitmap fonts apart from GL: how a font image is cut into character cells,
// the glyphs measured in it, the built-in font's image and glyphs, text
// widths, and the quads a text is drawn with. A font image holds 16 columns
// of cells: 128 characters in 8 rows when it is at least as wide as tall,
// else 256 in 16 rows.
#pragma once

#include <cstdint>

#include "runtime/gfx2d/image_buffer.h"
#include "runtime/values/grow_array.h"
#include "runtime/values/string_value.h"

inline constexpr int32_t kFontGlyphs = 256;
inline constexpr int32_t kFontColumns = 16;

struct GlyphRecord {
    uint8_t left = 0;     // the first column with ink in the cell
    uint8_t advance = 0;  // the pen's step in proportional text
    float u0 = 0, u1 = 0;  // left and right texture coordinates (of the power-of-two texture)
};

// 128 or 256 by the image's shape.
int32_t FontCharacterCount(int32_t width, int32_t height);

// Measures every cell's glyph: its first and last column with non-zero alpha,
// one column of spacing when that fits in the cell, the full cell width for
// an empty cell. The space takes the letter j's width, and a 128-character
// font repeats its records at c + 128 (160 keeps the space's own).
void MeasureFontGlyphs(const ImageBuffer& image, GlyphRecord glyphs[kFontGlyphs]);

// The built-in font: 128 × 64 RGBA, 8 × 8 cells, white glyphs with a dark
// outline (8, 8, 8) on transparent black. False when no memory can be had.
inline constexpr int32_t kDefaultFontWidth = 128;
inline constexpr int32_t kDefaultFontHeight = 64;
bool MakeDefaultFontImage(ImageBuffer& image);
// Its records: every character 8 pixels wide.
void DefaultFontGlyphs(GlyphRecord glyphs[kFontGlyphs]);

// The font's image as its texture holds it.
struct FontTexture {
    int32_t width = 0, height = 0;   // the image's size in pixels
    float uScale = 1, vScale = 1;    // the image's share of the texture
};

// The text's width in pixels: the sum of its bytes' advances (every byte
// indexes the glyph table), or its length times the cell width.
int32_t GlyphTextWidth(const GlyphRecord glyphs[kFontGlyphs], int32_t imageWidth, TextView text, bool proportional);

// One corner of a character's quad: position, then texture coordinates.
struct TextVertex {
    float x, y, z, s, t;
};
// Lays the text out as one triangle strip of four corners per character,
// its top-left at (x, y) rounded up to whole pixels: fixed-width characters
// advance by the cell width, proportional ones by their advance. A byte whose
// character is 0 ends the text. The buffer grows to four corners per byte and
// keeps its memory; its count becomes the corners laid. Returns that count
// (0 when no memory can be had), and the pen's travel in advance.
int32_t LayoutText(const GlyphRecord glyphs[kFontGlyphs], const FontTexture& texture, TextView text, double x,
                   double y, bool proportional, GrowArray<TextVertex>& vertices, int32_t& advance);
