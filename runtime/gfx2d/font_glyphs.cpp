/*
 * Cuts font images into 16-column grids of character cells, measures each cell's inked columns
 * into glyph records, and paints the built-in font from its bit table. It also turns text into
 * strip quads with texture coordinates. MeasureFontGlyphs or DefaultFontGlyphs fill the 256-entry
 * table that GlyphTextWidth and LayoutText read in proportional mode. Fixed-width mode uses only
 * the image size and the cell grid.
 */
#include "runtime/gfx2d/font_glyphs.h"

#include <algorithm>
#include <cmath>
#include <climits>

#include "runtime/gfx2d/default_font_glyphs.h"
#include "runtime/gfx2d/texture_pixels.h"

namespace {

constexpr int32_t kLetterJ = 106;
constexpr int32_t kSpace = 32;
constexpr int32_t kDefaultCell = 8;
constexpr uint8_t kOutline = 8;

bool HasAlpha(const ImageBuffer& image, int32_t x, int32_t y) {
    // Index of pixel (x, y)'s alpha byte in the RGBA rows.
    return image.pixels[(static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)) * 4 + 3] !=
           0;
}

bool ColumnHasInk(const ImageBuffer& image, int32_t x, int32_t top, int32_t height) {
    for (int32_t y = top; y < top + height; ++y) {
        if (HasAlpha(image, x, y)) return true;
    }
    return false;
}

bool GlyphBit(int32_t glyph, int32_t gx, int32_t gy) {
    if (gx < 0 || gx >= kDefaultGlyphColumns || gy < 0 || gy >= kDefaultGlyphRows) return false;
    // Bit 4 is column 0, so gx 0 shifts by 4 and gx 4 by 0. Coordinates outside the 5×7 grid count
    // as blank, which lets outline neighbours past the edge be painted.
    return (kDefaultFontGlyphs[glyph][gy] >> (kDefaultGlyphColumns - 1 - gx) & 1) != 0;
}

void PutPixel(ImageBuffer& image, int32_t x, int32_t y, uint8_t value) {
    uint8_t* pixel = image.pixels + (static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)) * 4;
    pixel[0] = pixel[1] = pixel[2] = value;
    pixel[3] = 255;
}

}  // namespace

// Example: 256×128 gives 128 characters in 8 rows; 128×256 gives 256 in 16 rows.
int32_t FontCharacterCount(int32_t width, int32_t height) { return width >= height ? 128 : 256; }

void MeasureFontGlyphs(const ImageBuffer& image, GlyphRecord glyphs[kFontGlyphs]) {
    const int32_t count = FontCharacterCount(image.width, image.height);
    const int32_t cellWidth = image.width / kFontColumns;
    // Example: a 256×128 image has 8 rows, so cells are 16×16.
    const int32_t cellHeight = image.height / (count / kFontColumns);
    // u coordinates are divided by the width TextureSide gives for the image width, not by the
    // image width itself.
    const auto texture = static_cast<float>(TextureSide(image.width));
    for (int32_t c = 0; c < count; ++c) {
        const int32_t cellX = c % kFontColumns * cellWidth, cellY = c / kFontColumns * cellHeight;
        int32_t left = 0;
        while (left < cellWidth && !ColumnHasInk(image, cellX + left, cellY, cellHeight)) ++left;
        int32_t width = 0;
        if (left == cellWidth) {
            left = 0;
        } else {
            int32_t right = cellWidth - 1;
            while (!ColumnHasInk(image, cellX + right, cellY, cellHeight)) --right;
            width = right - left + 1;
        }
        GlyphRecord& glyph = glyphs[c];
        if (width == 0) {
            glyph.left = 0;
            glyph.advance = static_cast<uint8_t>(std::min(cellWidth, 255));
        } else {
            // Example: ink in columns 2 to 9 of a 16-wide cell gives width 8; 2 + 8 < 16, so the
            // advance becomes 9.
            if (left + width < cellWidth) ++width;  // one column of spacing
            glyph.left = static_cast<uint8_t>(std::min(left, 255));
            glyph.advance = static_cast<uint8_t>(std::min(width, 255));
        }
        glyph.u0 = static_cast<float>(left + cellX) / texture;
        glyph.u1 = static_cast<float>(left + width + cellX) / texture;
        // c + 128 stays within 128..255. The copy for the space (160) is made when c is 32, before
        // j rewrites entry 32.
        if (count == 128) glyphs[c + 128] = glyph;
        if (c == kLetterJ) {
            // The space is as wide as a j, drawn from the blank start of its own cell.
            glyphs[kSpace].u0 = 0;
            glyphs[kSpace].advance = glyph.advance;
            glyphs[kSpace].u1 = glyph.u1 - glyph.u0;
        }
    }
}

bool MakeDefaultFontImage(ImageBuffer& image) {
    if (!SizeImageBuffer(image, kDefaultFontWidth, kDefaultFontHeight)) return false;
    // Marked as carrying its own alpha, since the glyph pixels get alpha 255 and the rest stays 0.
    image.alphaFromFile = true;
    for (int32_t glyph = 0; glyph < kDefaultGlyphCount; ++glyph) {
        const int32_t c = kDefaultGlyphFirst + glyph;
        // Example: 'A' (65) sits at cellX 1·8 = 8, cellY 4·8 = 32. The glyph is drawn inset by one
        // pixel, leaving room for the outline.
        const int32_t cellX = c % kFontColumns * kDefaultCell, cellY = c / kFontColumns * kDefaultCell;
        for (int32_t gy = 0; gy < kDefaultGlyphRows; ++gy) {
            for (int32_t gx = 0; gx < kDefaultGlyphColumns; ++gx) {
                if (!GlyphBit(glyph, gx, gy)) continue;
                PutPixel(image, cellX + gx + 1, cellY + gy + 1, 255);
                static const int32_t kNeighbours[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
                for (const auto& step : kNeighbours) {
                    const int32_t nx = gx + step[0], ny = gy + step[1];
                    // The outline stays in its own cell: below the bottom row
                    // it would fall into the cell under it (or past the image).
                    if (GlyphBit(glyph, nx, ny) || ny + 1 >= kDefaultCell) continue;
                    // Only blank neighbours are painted, so outline never overwrites ink. A
                    // neighbour at −1 or column 5 lands inside the same 8-pixel cell.
                    PutPixel(image, cellX + nx + 1, cellY + ny + 1, kOutline);
                }
            }
        }
    }
    return true;
}

void DefaultFontGlyphs(GlyphRecord glyphs[kFontGlyphs]) {
    // 8 / 128 = 0.0625 of the texture width per column.
    constexpr float kCellShare = static_cast<float>(kDefaultCell) / kDefaultFontWidth;
    for (int32_t c = 0; c < kFontGlyphs; ++c) {
        glyphs[c].left = 0;
        glyphs[c].advance = kDefaultCell;
        glyphs[c].u0 = static_cast<float>(c % kFontColumns) * kCellShare;
        glyphs[c].u1 = glyphs[c].u0 + kCellShare;
    }
}

int32_t GlyphTextWidth(const GlyphRecord glyphs[kFontGlyphs], int32_t imageWidth, TextView text, bool proportional) {
    int64_t width = 0;
    if (!proportional) {
        // Example: 5 bytes on a 128-wide image give 5 · 8 = 40. The 64-bit sum is capped at
        // INT32_MAX.
        width = int64_t{text.length} * (imageWidth / kFontColumns);
    } else {
        for (int32_t i = 0; i < text.length; ++i) width += glyphs[static_cast<uint8_t>(text.text[i])].advance;
    }
    return static_cast<int32_t>(std::min<int64_t>(width, INT32_MAX));
}

int32_t LayoutText(const GlyphRecord glyphs[kFontGlyphs], const FontTexture& texture, TextView text, double x,
                   double y, bool proportional, GrowArray<TextVertex>& vertices, int32_t& advance) {
    // Reset first, so a failed reserve leaves count and advance at 0.
    vertices.count = 0;
    advance = 0;
    if (text.length <= 0 || !GrowArrayReserve(vertices, int64_t{text.length} * 4)) return 0;
    const int32_t count = FontCharacterCount(texture.width, texture.height);
    const int32_t rows = count / kFontColumns;
    const auto cellHeight = static_cast<float>(texture.height / rows);
    const float rowShare = texture.vScale / static_cast<float>(rows);
    const float columnShare = texture.uScale / kFontColumns;
    const int32_t cellWidth = texture.width / kFontColumns;
    // Example: x 10.2 starts the pen at 11.
    const auto left = static_cast<float>(std::ceil(x)), top = static_cast<float>(std::ceil(y));
    float pen = left;
    TextVertex* out = vertices.data;
    for (int32_t i = 0; i < text.length; ++i) {
        // Bytes wrap by the character count: on a 128-character font, byte 200 draws character 72.
        const int32_t c = static_cast<uint8_t>(text.text[i]) % count;
        if (c == 0) break;
        // The image is stored upside down: t1 is the cell's top.
        const float t0 = rowShare * static_cast<float>(rows - 1 - c / kFontColumns), t1 = t0 + rowShare;
        float s0 = 0, s1 = 0, step = 0;
        if (proportional) {
            s0 = glyphs[c].u0;
            s1 = glyphs[c].u1;
            step = glyphs[c].advance;
        } else {
            s0 = static_cast<float>(c % kFontColumns) * columnShare;
            s1 = s0 + columnShare;
            step = static_cast<float>(cellWidth);
        }
        *out++ = TextVertex{pen, top + cellHeight, 0, s0, t0};
        *out++ = TextVertex{pen, top, 0, s0, t1};
        *out++ = TextVertex{pen + step, top + cellHeight, 0, s1, t0};
        *out++ = TextVertex{pen + step, top, 0, s1, t1};
        pen += step;
    }
    vertices.count = static_cast<int32_t>(out - vertices.data);
    // The total pen travel, the same in both modes.
    advance = static_cast<int32_t>(pen - left);
    return vertices.count;
}
