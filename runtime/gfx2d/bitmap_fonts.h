// Bitmap fonts: 32 numbered fonts, each an image in texture slot 65504 + n
// with its table of measured glyphs, and one current font with which
// PrintText draws and TextWidth measures. Made with the renderer; the
// tables are its own and go with it.
#pragma once

#include <cstdint>

#include "runtime/gfx2d/font_glyphs.h"
#include "runtime/gfx2d/texture_store.h"
#include "runtime/values/grow_array.h"
#include "runtime/values/string_value.h"

struct FontTables {
    GlyphRecord glyphs[kFontSlots][kFontGlyphs] = {};
    int32_t current = 0;
    GrowArray<TextVertex> vertices;  // every text draw's quads; only grows
};

// The renderer's tables; null before the renderer exists.
FontTables* Fonts();
void CreateFontTables();
void ReleaseFontTables();

// Loads a BMP or PNG font image into the font (made current) and measures
// its glyphs. A file that does not resolve or decode: last error 3 and the
// built-in font in its place. A font above 31: last error 7, nothing
// changed. An empty name empties the font's texture and leaves the current
// font and the glyph table as they were.
void FontLoad(TextView name, int32_t font);
// Fonts 0 to 31 become current; anything else: last error 7, the current font stays.
void FontSelect(int32_t font);
// Draws the text in the current font, its top-left corner at (x, y) rounded
// up to whole pixels, in one draw. Returns how far the pen moved (0 for an
// empty text or an empty font).
int32_t PrintText(TextView text, double x, double y, int32_t proportional);
// The text's width in the current font.
int32_t TextWidth(TextView text, int32_t proportional);
double TextWidthDouble(TextView text, int32_t proportional);

// Builds the built-in font (8 × 8 cells, white with a dark outline) in a font.
void DefaultFont(int32_t font);
// The program start's font: the built-in one in font 0, replaced by the first
// of the usual font files that resolves (on disk or in the data pack); font
// 0 current.
void LoadStartFont();
