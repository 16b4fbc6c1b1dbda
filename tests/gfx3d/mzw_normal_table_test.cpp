/*
 * Checks the normal table against a text list of x y z triples read from MZ_NORMALS_PATH, entry by
 * entry. It also checks that MzwNormalFor gives unit normals inside the table and a zero-length
 * normal for any byte from kMzwNormalCount up to 255.
 */
#include "runtime/gfx3d/mzw_normal_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

TEST(MzwNormalTable, MatchesTheNormalListItWasGeneratedFrom) {
    std::ifstream in(MZ_NORMALS_PATH);
    ASSERT_TRUE(in) << "no normal list at " << MZ_NORMALS_PATH;
    std::vector<MzwNormal> listed;
    std::string line;
    while (std::getline(in, line)) {
        // Blank lines and lines starting with '#' are skipped.
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string x, y, z;
        ASSERT_TRUE(fields >> x >> y >> z) << line;
        listed.push_back({std::stof(x), std::stof(y), std::stof(z)});
    }
    // Asserting the count first keeps the listed[i] reads in range.
    ASSERT_EQ(listed.size(), static_cast<size_t>(kMzwNormalCount));
    for (int32_t i = 0; i < kMzwNormalCount; ++i) {
        // Exact equality: the table's values must be the floats that std::stof gives for the
        // listed text.
        EXPECT_EQ(MzwNormalTable[i].x, listed[static_cast<size_t>(i)].x) << i;
        EXPECT_EQ(MzwNormalTable[i].y, listed[static_cast<size_t>(i)].y) << i;
        EXPECT_EQ(MzwNormalTable[i].z, listed[static_cast<size_t>(i)].z) << i;
    }
}

TEST(MzwNormalTable, HoldsUnitNormalsAndZeroBeyondTheTable) {
    EXPECT_EQ(MzwNormalTable[0].x, -0.525731f);
    EXPECT_EQ(MzwNormalTable[0].z, 0.850651f);
    EXPECT_EQ(MzwNormalTable[161].y, -0.587785f);
    for (int32_t i = 0; i < 256; ++i) {
        const MzwNormal n = MzwNormalFor(static_cast<uint8_t>(i));
        // The squares are summed in double so that float rounding stays well inside the 1e-5
        // tolerance.
        const double length = std::sqrt(double{n.x} * n.x + double{n.y} * n.y + double{n.z} * n.z);
        EXPECT_NEAR(length, i < kMzwNormalCount ? 1.0 : 0.0, 1e-5) << i;
    }
}

}  // namespace
