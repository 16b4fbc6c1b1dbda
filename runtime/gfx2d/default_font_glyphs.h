// The built-in font's glyph shapes: characters 32 to 127, 5 columns × 7 rows
// each, one byte a row, top row first, bit 4 the leftmost column. The table
// (default_font_glyphs.cpp) is made by tools/fontmake.
#pragma once

#include <cstdint>

inline constexpr int kDefaultGlyphFirst = 32;
inline constexpr int kDefaultGlyphCount = 96;
inline constexpr int kDefaultGlyphColumns = 5;
inline constexpr int kDefaultGlyphRows = 7;

extern const uint8_t kDefaultFontGlyphs[kDefaultGlyphCount][kDefaultGlyphRows];
