// fontmake: the run-time's fonts from public-domain X bitmap fonts. "table"
// writes the built-in 5 × 7 glyph table as C++; "sheet" writes an 8 × 13
// font sheet as a 24-bit BMP. See README.md beside this file.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "runtime/gfx2d/bmp_codec.h"
#include "runtime/gfx2d/image_buffer.h"
#include "tools/fontmake/pcf_font.h"

namespace {

const char kUsage[] =
    "Usage: fontmake table FONT.pcf.gz OUTPUT.cpp\n"
    "       fontmake sheet FONT.pcf.gz OUTPUT.bmp\n"
    "table: the built-in font's glyphs (characters 32 to 127) from a 5x7 font, as C++\n"
    "sheet: a 128 x 104 font sheet of 8 x 13 cells from a 6x10 font, as a 24-bit BMP\n";

constexpr int kFirst = 32, kLast = 127;

// The built-in table: 5 × 7 glyphs.
constexpr int kTableColumns = 5, kTableRows = 7;
// The sheet: 16 × 8 cells of 8 × 13, the 6 × 10 glyph box one pixel in from
// the cell's top-left corner, so that lines 10 pixels apart never touch.
constexpr int kCellWidth = 8, kCellHeight = 13, kSheetColumns = 16, kSheetRows = 8;
constexpr int kBoxColumns = 6, kBoxRows = 10, kBoxX = 1, kBoxY = 1;
// Drawn as a bar across the whole cell on the underscore's row: the form's
// underline and cursor.
constexpr int kBarCharacter = 96;

int Fail(const std::string& message) {
    std::fprintf(stderr, "fontmake: %s\n", message.c_str());
    return 1;
}

std::string BaseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool WriteFile(const std::string& path, const void* bytes, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
    out.close();
    return static_cast<bool>(out);
}

// The font's glyph box must be exactly what the output lays out.
bool CheckBox(const PcfFont& font, int columns, int rows, std::string& error) {
    if (font.ascent + font.descent != rows) {
        error = "the font is " + std::to_string(font.ascent + font.descent) + " rows high, not " + std::to_string(rows);
        return false;
    }
    for (int code = kFirst; code <= kLast; ++code) {
        const PcfGlyph& glyph = font.glyphs[code];
        if (glyph.present && (glyph.left < 0 || glyph.right > columns || glyph.ascent > font.ascent ||
                              glyph.descent > font.descent)) {
            error = "glyph " + std::to_string(code) + " leaves the " + std::to_string(columns) + " x " +
                    std::to_string(rows) + " box";
            return false;
        }
    }
    return true;
}

std::string CharacterName(int code) {
    if (code == ' ') return "space";
    if (code == '\\') return "backslash";
    if (code == 127) return "delete";
    return std::string("'") + static_cast<char>(code) + "'";
}

int MakeTable(const PcfFont& font, const std::string& fontPath, const std::string& output) {
    std::string error;
    if (!CheckBox(font, kTableColumns, kTableRows, error)) return Fail(fontPath + ": " + error);
    std::ostringstream text;
    text << "// The built-in font's glyphs, characters 32 to 127: 5 columns x 7 rows, one\n"
            "// byte a row, top row first, bit 4 the leftmost column. Made by tools/fontmake\n"
            "// from "
         << BaseName(fontPath)
         << ", the public-domain misc-fixed font of Debian's xfonts-base.\n"
            "// Do not edit; make it again as tools/fontmake/README.md says.\n"
            "#include \"runtime/gfx2d/default_font_glyphs.h\"\n"
            "\n"
            "const uint8_t kDefaultFontGlyphs[kDefaultGlyphCount][kDefaultGlyphRows] = {\n";
    for (int code = kFirst; code <= kLast; ++code) {
        const PcfGlyph& glyph = font.glyphs[code];
        text << "    {";
        for (int y = 0; y < kTableRows; ++y) {
            int bits = 0;
            for (int x = 0; x < kTableColumns; ++x) {
                if (PcfInk(font, glyph, x, y)) bits |= 1 << (kTableColumns - 1 - x);
            }
            char hex[16];
            std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned>(bits & 0xFF));
            text << (y > 0 ? ", " : "") << hex;
        }
        text << "},  // " << code << " " << CharacterName(code) << "\n";
    }
    text << "};\n";
    const std::string bytes = text.str();
    if (!WriteFile(output, bytes.data(), bytes.size())) return Fail("cannot write " + output);
    return 0;
}

void SetWhite(ImageBuffer& image, int x, int y) {
    uint8_t* pixel = image.pixels + (static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)) * 4;
    pixel[0] = pixel[1] = pixel[2] = 255;
}

int MakeSheet(const PcfFont& font, const std::string& fontPath, const std::string& output) {
    std::string error;
    if (!CheckBox(font, kBoxColumns, kBoxRows, error)) return Fail(fontPath + ": " + error);
    // The underscore's lowest ink row is where the bar goes.
    int barRow = -1;
    for (int y = 0; y < kBoxRows; ++y) {
        for (int x = 0; x < kBoxColumns; ++x) {
            if (PcfInk(font, font.glyphs['_'], x, y)) barRow = y;
        }
    }
    if (barRow < 0) return Fail(fontPath + ": the font has no underscore");
    ImageBuffer image;
    if (!SizeImageBuffer(image, kCellWidth * kSheetColumns, kCellHeight * kSheetRows)) return Fail("out of memory");
    for (size_t i = 3; i < static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4; i += 4) {
        image.pixels[i] = 255;  // opaque black; black is the font loads' transparent colour
    }
    for (int code = kFirst; code <= kLast; ++code) {
        const int cellX = code % kSheetColumns * kCellWidth, cellY = code / kSheetColumns * kCellHeight;
        if (code == kBarCharacter) {
            for (int x = 0; x < kCellWidth; ++x) SetWhite(image, cellX + x, cellY + kBoxY + barRow);
            continue;
        }
        for (int y = 0; y < kBoxRows; ++y) {
            for (int x = 0; x < kBoxColumns; ++x) {
                if (PcfInk(font, font.glyphs[code], x, y)) SetWhite(image, cellX + kBoxX + x, cellY + kBoxY + y);
            }
        }
    }
    uint8_t* bytes = nullptr;
    int64_t size = 0;
    if (!EncodeBmp(image, bytes, size)) return Fail("out of memory");
    const bool written = WriteFile(output, bytes, static_cast<size_t>(size));
    std::free(bytes);
    return written ? 0 : Fail("cannot write " + output);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    const std::string command = argc == 4 ? argv[1] : "";
    if (command != "table" && command != "sheet") {
        std::fputs(kUsage, stderr);
        return 2;
    }
    PcfFont font;
    std::string error;
    if (!ReadPcfFont(argv[2], font, error)) return Fail(error);
    return command == "table" ? MakeTable(font, argv[2], argv[3]) : MakeSheet(font, argv[2], argv[3]);
}
