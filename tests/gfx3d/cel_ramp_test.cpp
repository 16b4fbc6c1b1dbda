// The cel-shading ramp's size and texels, worked out from the rules.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/gfx3d/cel_ramp.h"

namespace {

GrowArray<uint32_t> Table(const std::vector<uint32_t>& colours) {
    GrowArray<uint32_t> table;
    for (uint32_t colour : colours) GrowArrayAppend(table, colour);
    return table;
}

// Texels are 4 bytes each, in rows of ramp.width.
const uint8_t* Texel(const ImageBuffer& ramp, int column, int row) {
    return ramp.pixels + 4 * (row * ramp.width + column);
}

// The cases show that rows follow the colour count rounded up to a power of two, at least 1.
// Columns follow 4 × shades rounded up to a power of two, from 64 to 512. For example, 40 shades
// give 160 and therefore 256, and 200 shades give 800, which is held to 512.
TEST(CelRamp, RowsAndColumnsFollowTheTableAndTheShades) {
    const struct {
        size_t colours, shades;
        int rows, columns;
    } cases[] = {
        {0, 16, 1, 64}, {1, 16, 1, 64}, {3, 16, 4, 64}, {4, 16, 4, 64}, {5, 16, 8, 64},
        {2, 17, 2, 128},  // 4 x 17 = 68 columns wanted: doubled to 128
        {2, 40, 2, 256}, {2, 200, 2, 512},  // at most 512
    };
    for (const auto& c : cases) {
        const GrowArray<uint32_t> table = Table(std::vector<uint32_t>(c.colours, 0x00FFFFFF));
        ImageBuffer ramp;
        float rowStep = 0;
        ASSERT_TRUE(MakeCelRamp(table, std::vector<uint8_t>(c.shades, 255), ramp, rowStep));
        EXPECT_EQ(ramp.height, c.rows) << c.colours << " colours";
        EXPECT_EQ(ramp.width, c.columns) << c.shades << " shades";
        // rowStep is one row's share of the texture, 1 / rows.
        EXPECT_FLOAT_EQ(rowStep, 1.0f / static_cast<float>(c.rows));
    }
}

TEST(CelRamp, TexelsAreTheColourDarkenedByItsShade) {
    // The low byte is red: 0x00804020 reads as (0x20, 0x40, 0x80), as row 1's full colour shows.
    const GrowArray<uint32_t> table = Table({0x000000FF, 0x00804020, 0xFFFFFFFD});
    ImageBuffer ramp;
    float rowStep = 0;
    // Three colours give 4 rows. The 16 standard shades fill 64 columns, 4 per shade, so column 28
    // is shade 7.
    ASSERT_TRUE(MakeCelRamp(table, CelShades(), ramp, rowStep));
    ASSERT_EQ(ramp.width, 64);
    ASSERT_EQ(ramp.height, 4);
    const struct {
        int column, row;
        uint8_t red, green, blue;
    } cases[] = {
        {0, 0, 100, 0, 0},      // shade 0: 100
        {4, 0, 160, 0, 0},      // column 4 of 64 is shade 1 of 16
        {28, 1, 0x20 * 207 / 255, 0x40 * 207 / 255, 0x80 * 207 / 255},  // shade 7: 207
        {63, 1, 0x20, 0x40, 0x80},                                      // the full colour
        {63, 2, 255, 255, 255},  // a marker value is white
        {63, 3, 255, 0, 0},      // beyond the table: the first colour
    };
    // The shade-7 case is integer arithmetic: 0x20 × 207 / 255 = 25.
    for (const auto& c : cases) {
        const uint8_t* texel = Texel(ramp, c.column, c.row);
        EXPECT_EQ(texel[0], c.red) << c.column << ", " << c.row;
        EXPECT_EQ(texel[1], c.green) << c.column << ", " << c.row;
        EXPECT_EQ(texel[2], c.blue) << c.column << ", " << c.row;
        // Every texel is opaque, whatever the colour.
        EXPECT_EQ(texel[3], 255);
    }
}

TEST(CelRamp, AProgramsOwnShadesAreHeldToBytesAndAnEmptyListRestoresTheStandard) {
    BasicArray<int32_t> shades;
    const int32_t values[3] = {-5, 128, 300};
    ArrayFromList(shades, 3, values);
    SetCelShades(shades);
    // Values are clamped to bytes: −5 becomes 0 and 300 becomes 255.
    EXPECT_EQ(CelShades(), (std::vector<uint8_t>{0, 128, 255}));
    BasicArray<int32_t> none;
    // SetCelShades changes shared state that CelShades reads. Passing an empty list restores the
    // 16 standard shades, so later tests see the default again.
    SetCelShades(none);
    EXPECT_EQ(CelShades().size(), 16u);
    EXPECT_EQ(CelShades()[0], 100);
}

}  // namespace
