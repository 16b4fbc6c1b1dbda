// Bitmap fonts in the X server's compiled format (PCF), read whole from a
// gzip-compressed or plain file: the metrics, bitmaps and encoding of the
// glyphs of codes 0 to 255, and the font's ascent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PcfGlyph {
    bool present = false;  // the font has a glyph for this code
    int32_t left = 0;      // left side bearing: the first ink column from the origin
    int32_t right = 0;     // right side bearing: one past the last ink column
    int32_t ascent = 0;    // rows above the baseline
    int32_t descent = 0;   // rows below it
    std::vector<uint8_t> ink;  // (right - left) × (ascent + descent), 1 for ink, rows top first
};

struct PcfFont {
    int32_t ascent = 0, descent = 0;  // of the font as a whole
    PcfGlyph glyphs[256];
};

// False, with the reason in error, when the file cannot be read or is not a
// font of that format.
bool ReadPcfFont(const std::string& path, PcfFont& font, std::string& error);

// Whether the glyph has ink at (x, y) of its box: x from the origin, y in
// rows from the font's top (its ascent line).
bool PcfInk(const PcfFont& font, const PcfGlyph& glyph, int32_t x, int32_t y);
