// fontmake: the committed font files are exactly what the tool makes from the
// installed public-domain fonts, the font sheet keeps the layout the
// converter's form relies on, and bad input is refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/gfx2d/bmp_codec.h"
#include "runtime/gfx2d/image_buffer.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

namespace {

// Directory of the installed X misc fonts that the tool reads; every test here needs it, as the
// message at the existence check says.
const std::string kFonts = "/usr/share/fonts/X11/misc/";
const std::string kSource = MZ_SOURCE_DIR;

// Reads the whole file as bytes. A file that cannot be opened gives an empty vector, which the
// committed-file check below turns into a failure.
std::vector<uint8_t> ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Joins the tool's path and the arguments with one space and runs that as one command line.
CommandRun Fontmake(const std::string& arguments) { return RunCommand(std::string(FONTMAKE_PATH) + " " + arguments); }

class FontmakeTest : public TempDirTest {};

TEST_F(FontmakeTest, TheCommittedFontsAreWhatTheToolMakesFromTheInstalledFonts) {
    // Each entry runs one subcommand on one installed font and writes into the temporary file
    // made. The result is then compared byte for byte with the file of that name in the source
    // tree.
    const struct {
        const char* command;
        const char* font;
        const char* committed;
    } outputs[] = {
        {"table", "5x7.pcf.gz", "runtime/gfx2d/default_font_glyphs.cpp"},
        {"sheet", "6x10.pcf.gz", "app/data/font13.bmp"},
    };
    for (const auto& output : outputs) {
        SCOPED_TRACE(output.committed);
        ASSERT_TRUE(std::filesystem::exists(kFonts + output.font)) << "scripts/setup installs xfonts-base";
        const std::filesystem::path made = Path("made");
        const CommandRun run = Fontmake(std::string(output.command) + " " + kFonts + output.font + " " + made.string());
        ASSERT_EQ(run.status, 0) << run.output;
        const std::vector<uint8_t> committed = ReadAll(kSource + "/" + output.committed);
        ASSERT_FALSE(committed.empty());
        // The whole vectors are compared, so one extra or missing byte fails just as a changed
        // byte does.
        EXPECT_TRUE(ReadAll(made) == committed) << "make it again: tools/fontmake/README.md";
    }
}

// 16 × 8 cells of 8 × 13, white on black; ink only in cell rows 1 to 10, so
// form lines 10 pixels apart never touch; character 96 a bar across its
// whole cell; characters 0 to 31 empty.
TEST_F(FontmakeTest, TheFontSheetKeepsTheFormsLayout) {
    const std::vector<uint8_t> bytes = ReadAll(kSource + "/app/data/font13.bmp");
    ASSERT_GE(bytes.size(), 30u);
    EXPECT_EQ(bytes[28], 24);  // bits a pixel
    ImageBuffer image;
    ASSERT_TRUE(DecodeBmpBytes(image, bytes.data(), static_cast<int64_t>(bytes.size()), kNoColourKey));
    ASSERT_EQ(image.width, 128);
    ASSERT_EQ(image.height, 104);
    // inkRows counts white pixels by their row inside a cell (y % 13), over the whole sheet.
    // cellInk counts them per character, in cell y / 13 * 16 + x / 8, so pixel (9, 14) lands in
    // row 1 of cell 17.
    std::vector<int> inkRows(13, 0), cellInk(128, 0);
    std::vector<int> barRows;
    for (int y = 0; y < 104; ++y) {
        for (int x = 0; x < 128; ++x) {
            const uint8_t* p = image.pixels + (static_cast<size_t>(y) * 128 + static_cast<size_t>(x)) * 4;
            // Any grey or coloured pixel fails at once, so the p[0] test below can tell ink from
            // background by the red byte alone.
            ASSERT_TRUE((p[0] == 0 && p[1] == 0 && p[2] == 0) || (p[0] == 255 && p[1] == 255 && p[2] == 255))
                << x << "," << y;
            if (p[0] == 0) continue;
            ++inkRows[y % 13];
            ++cellInk[y / 13 * 16 + x / 8];
        }
    }
    // Rows 0, 11 and 12 of every cell stay empty, which leaves all ink in rows 1 to 10.
    EXPECT_EQ(inkRows[0], 0);
    EXPECT_EQ(inkRows[11], 0);
    EXPECT_EQ(inkRows[12], 0);
    for (int c = 0; c < 32; ++c) EXPECT_EQ(cellInk[c], 0) << c;
    for (const int c : {'A', 'g', '~', '_', '0'}) EXPECT_GT(cellInk[c], 0) << c;
    EXPECT_EQ(cellInk[96], 8);  // one full row of the cell
    // Scans column 0 of cell 96, which is sheet row 6 because 96 = 6 * 16. The loop keeps the last
    // white row, which is the bar's row since that cell holds exactly one row of ink.
    int barRow = -1;
    for (int y = 0; y < 13; ++y) {
        const uint8_t* p = image.pixels + (static_cast<size_t>(6 * 13 + y) * 128) * 4;  // cell 96: column 0, row 6
        if (p[0] == 255) barRow = y;
    }
    // Cell 95 is sheet row 5, column 15; the loop keeps the lowest row that has any ink.
    int underscoreRow = -1;
    for (int y = 0; y < 13; ++y) {
        for (int x = 0; x < 8; ++x) {
            const uint8_t* p = image.pixels + (static_cast<size_t>(5 * 13 + y) * 128 + 15 * 8 + static_cast<size_t>(x)) * 4;
            if (p[0] == 255) underscoreRow = y;  // cell 95: column 15, row 5
        }
    }
    // The bar must sit below the empty top row and on the same row as the underscore's lowest ink.
    EXPECT_GE(barRow, 1);
    EXPECT_EQ(barRow, underscoreRow);
}

TEST_F(FontmakeTest, BadInputIsRefused) {
    const struct {
        std::string arguments;
        int status;
        std::string message;
    } cases[] = {
        {"", 2, "Usage"},
        {"paint " + kFonts + "5x7.pcf.gz out", 2, "Usage"},
        {"table " + Path("missing.pcf.gz").string() + " out", 1, "cannot read"},
        {"table " + kSource + "/app/data/font13.bmp " + Path("out").string(), 1, "not a compiled X font"},
        {"table " + kFonts + "6x10.pcf.gz " + Path("out").string(), 1, "10 rows high, not 7"},
        {"sheet " + kFonts + "5x7.pcf.gz " + Path("out").string(), 1, "7 rows high, not 10"},
    };
    // Usage mistakes must end with status 2, and input the tool cannot use must end with status 1,
    // each with its message somewhere in the output.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const CommandRun run = Fontmake(c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    }
    // None of the refused runs may leave a file at the temporary out path.
    EXPECT_FALSE(std::filesystem::exists(Path("out")));
}

}  // namespace
