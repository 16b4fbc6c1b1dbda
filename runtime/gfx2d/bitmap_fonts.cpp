/*
 * Keeps the renderer's bitmap font tables and draws and measures text with them. Each of
 * kFontSlots fonts stores its image in texture slot kFontSlotBase + n and its measured glyphs in
 * FontTables, and one index selects the current font. FontLoad and LoadStartFont resolve a file,
 * decode it into the slot through FillFont and fall back to DefaultFont when that fails. PrintText
 * and TextWidth work only while the current font's texture is non-empty, which CurrentFontTexture
 * checks.
 */
#include "runtime/gfx2d/bitmap_fonts.h"

#include "runtime/files/data_pack.h"
#include "runtime/files/files_state.h"
#include "runtime/gfx2d/draw_state.h"
#include "runtime/gfx2d/image_buffer.h"
#include "runtime/gfx2d/image_files.h"
#include "runtime/gfx2d/sprite_files.h"
#include "runtime/host/renderer.h"
#include "runtime/platform/gl_render.h"
#include "runtime/values/last_error.h"

namespace {

// PrintText passes the address of the first vertex's x with a vertex count, so vertices must be
// five packed floats.
static_assert(sizeof(TextVertex) == 5 * sizeof(float), "text vertices are drawn as five packed floats");

// The unsigned cast also rejects negatives: −1 becomes 0xFFFFFFFF, above kFontSlots.
bool ValidFont(int32_t font) { return static_cast<uint32_t>(font) < static_cast<uint32_t>(kFontSlots); }

// Decodes the resolved file, measures its glyphs and uploads it; false (the
// texture slot empty, the glyph table perhaps measured) when it cannot.
bool FillFont(int32_t font, TextView resolved) {
    const int32_t slot = kFontSlotBase + font;
    ImageBuffer image;
    if (!DecodeFileForSlot(slot, resolved, Textures()->fontKey, image)) {
        DeleteSlot(slot);
        return false;
    }
    // The glyphs are measured before the upload, so a failed upload leaves a measured table with
    // an empty texture.
    MeasureFontGlyphs(image, Fonts()->glyphs[font]);
    return PutImageInSlot(slot, image, false);
}

// The current font's texture, or null when there is nothing to draw with.
const TextureRecord* CurrentFontTexture() {
    const FontTables* fonts = Fonts();
    const TextureStore* store = Textures();
    if (fonts == nullptr || store == nullptr) return nullptr;
    const TextureRecord& record = store->records[kFontSlotBase + fonts->current];
    // A slot with zero width or height means there is no font to draw or measure with.
    return record.width > 0 && record.height > 0 ? &record : nullptr;
}

}  // namespace

FontTables* Fonts() {
    const OpenGLVirazuze* renderer = Renderer();
    return renderer != nullptr ? renderer->fonts : nullptr;
}

void CreateFontTables() {
    OpenGLVirazuze* renderer = Renderer();
    // Only the first call creates the tables; later calls keep the existing ones.
    if (renderer != nullptr && renderer->fonts == nullptr) renderer->fonts = new FontTables();
}

void ReleaseFontTables() {
    OpenGLVirazuze* renderer = Renderer();
    if (renderer == nullptr) return;
    delete renderer->fonts;  // the textures go with the texture store
    renderer->fonts = nullptr;
}

void FontLoad(TextView name, int32_t font) {
    // The last error is cleared first, so each load reports only its own outcome.
    ClearLastError();
    if (!ValidFont(font)) {
        // Nothing outside the 32 fonts may be touched, not even for a failed load.
        SetLastError(kErrorOutOfMemory);
        return;
    }
    FontTables* fonts = Fonts();
    if (fonts == nullptr || Textures() == nullptr) {
        SetLastError(kErrorNoSuchFile);
        return;
    }
    if (name.length == 0) {
        DeleteSlot(kFontSlotBase + font);
        return;
    }
    // The font becomes current before loading, so even a failed load leaves it current with the
    // built-in font.
    fonts->current = font;
    BasicString resolved;
    // LoadWholeFile resolves the name through the data pack and returns the name to read in
    // resolved; FillFont must read that name, not the one given.
    if (LoadWholeFile(Files().generalResolver, name, resolved, true) && FillFont(font, resolved)) return;
    SetLastError(kErrorNoSuchFile);
    DefaultFont(font);
}

void FontSelect(int32_t font) {
    FontTables* fonts = Fonts();
    if (!ValidFont(font)) {
        SetLastError(kErrorOutOfMemory);
        return;
    }
    // The last error is left unchanged on success.
    if (fonts != nullptr) fonts->current = font;
}

int32_t PrintText(TextView text, double x, double y, int32_t proportional) {
    const OpenGLVirazuze* renderer = Renderer();
    const TextureRecord* record = CurrentFontTexture();
    if (record == nullptr || renderer->window.window == nullptr || text.length <= 0) return 0;
    FontTables& fonts = *Fonts();
    // The texture's used size and UV scales let the layout place glyph quads within the padded
    // texture.
    const FontTexture texture{record->width, record->height, record->uScale, record->vScale};
    int32_t advance = 0;
    // LayoutText returns the number of vertices written to fonts.vertices and the pen's advance.
    const int32_t count =
        LayoutText(fonts.glyphs[fonts.current], texture, text, x, y, proportional != 0, fonts.vertices, advance);
    if (count == 0) return 0;
    BindSpriteTexture(kFontSlotBase + fonts.current);
    // A sprite draw of the font's slot may have made it linear.
    SetSpriteTextureFilter(GLFilter::Nearest);
    PlatformGLDrawTextured(GLPrimitive::TriangleStrip, &fonts.vertices.data[0].x, count);
    return advance;
}

int32_t TextWidth(TextView text, int32_t proportional) {
    const TextureRecord* record = CurrentFontTexture();
    if (record == nullptr) return 0;
    const FontTables& fonts = *Fonts();
    return GlyphTextWidth(fonts.glyphs[fonts.current], record->width, text, proportional != 0);
}

double TextWidthDouble(TextView text, int32_t proportional) { return TextWidth(text, proportional); }

void DefaultFont(int32_t font) {
    FontTables* fonts = Fonts();
    if (!ValidFont(font) || fonts == nullptr || Textures() == nullptr) return;
    ImageBuffer image;
    if (MakeDefaultFontImage(image)) {
        PutImageInSlot(kFontSlotBase + font, image, false);
    } else {
        DeleteSlot(kFontSlotBase + font);
    }
    // The glyph table is reset to the built-in layout even when the image could not be made.
    DefaultFontGlyphs(fonts->glyphs[font]);
}

void LoadStartFont() {
    FontTables* fonts = Fonts();
    if (fonts == nullptr || Textures() == nullptr) return;
    DefaultFont(0);
    // Candidates are tried in this order; the first that resolves ends the search, even when it
    // fails to decode.
    for (const char* name : {"Media/smalfont.png", "Media/smalfont.bmp", "smalfont.png", "smalfont.bmp"}) {
        BasicString resolved;
        if (!LoadWholeFile(Files().generalResolver, name, resolved, true)) continue;
        // As FontLoad would: a file that does not decode leaves the built-in font.
        if (!FillFont(0, resolved)) DefaultFont(0);
        break;
    }
    fonts->current = 0;
}
