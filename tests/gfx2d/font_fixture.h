// The built-in font's image as its rules give it, pixel by pixel: a glyph
// pixel (gx, gy) white at (gx + 1, gy + 1) of its 8 × 8 cell, a pixel beside
// one of them (left, right, above, below) in the same cell dark (8, 8, 8),
// everything else transparent black.
#pragma once

#include <array>
#include <cstdint>

#include "runtime/gfx2d/default_font_glyphs.h"

inline bool DefaultGlyphSet(int c, int gx, int gy) {
    if (c < kDefaultGlyphFirst || c >= kDefaultGlyphFirst + kDefaultGlyphCount) return false;
    if (gx < 0 || gx >= kDefaultGlyphColumns || gy < 0 || gy >= kDefaultGlyphRows) return false;
    return (kDefaultFontGlyphs[c - kDefaultGlyphFirst][gy] >> (kDefaultGlyphColumns - 1 - gx) & 1) != 0;
}

// RGBA of the pixel (x, y) in the 128 × 64 image.
inline std::array<uint8_t, 4> DefaultFontRulePixel(int x, int y) {
    const int c = y / 8 * 16 + x / 8, gx = x % 8 - 1, gy = y % 8 - 1;
    if (DefaultGlyphSet(c, gx, gy)) return {255, 255, 255, 255};
    if (DefaultGlyphSet(c, gx - 1, gy) || DefaultGlyphSet(c, gx + 1, gy) || DefaultGlyphSet(c, gx, gy - 1) ||
        DefaultGlyphSet(c, gx, gy + 1)) {
        return {8, 8, 8, 255};
    }
    return {0, 0, 0, 0};
}
