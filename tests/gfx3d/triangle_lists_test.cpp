#include "runtime/gfx3d/triangle_lists.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Colour table of the test meshes: entry 0 an ordinary colour, then the markers.
constexpr uint32_t kTable[] = {0x00FFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFEu, 0xFFFFFFFDu};

// A frame's stream from words: "T", "S" and "F" are the separate-triangles,
// strip and fan markers; a number n is a vertex at x = n.
void FillStream(MeshFrame& frame, const std::string& words) {
    std::istringstream in(words);
    std::string word;
    while (in >> word) {
        MeshVertex record{};
        if (word == "T" || word == "S" || word == "F") {
            record.colourIndex = word == "T" ? 1 : word == "S" ? 2 : 3;
            record.colour = kTable[record.colourIndex];
        } else {
            record.x = std::stof(word);
            record.u = record.x / 10;
            record.colour = kTable[0];
        }
        ASSERT_TRUE(GrowArrayAppend(frame.stream, record));
    }
}

MeshObject MeshOf(const std::vector<std::string>& frames) {
    MeshObject mesh;
    for (uint32_t colour : kTable) GrowArrayAppend(mesh.colourTable, colour);
    for (const std::string& words : frames) {
        GrowArrayAppend(mesh.frames, MeshFrame{});
        FillStream(mesh.frames[mesh.frames.count - 1], words);
    }
    return mesh;
}

// The triangle list as "012 213 ...", corners by their x.
std::string Triangles(const GrowArray<MeshVertex>& list) {
    std::string text;
    for (int32_t i = 0; i < list.count; ++i) {
        if (i > 0 && i % 3 == 0) text += " ";
        text += std::to_string(static_cast<int>(list[i].x));
    }
    return text;
}

TEST(TriangleLists, MarkersSwitchBetweenSeparateTrianglesStripsAndFans) {
    struct Case {
        const char* stream;
        const char* triangles;
    };
    const Case cases[] = {
        {"S 0 1 2 3 4", "012 213 234"},  // alternating order keeps one facing
        {"S 0 1 2 3 4 5", "012 213 234 435"},
        {"F 0 1 2 3 4", "012 023 034"},
        {"0 1 2 3 4 5 6", "012 345"},  // the seventh vertex is dropped
        {"T 0 1 2 3 4 5", "012 345"},
        {"S 0 1 2 3 T 4 5 6 7", "012 213 456"},
        {"S 0 1 2 3 S 4 5 6 7", "012 213 456 657"},  // a new strip starts with even parity
        {"F 0 1 2 F 3 4 5 6", "012 345 356"},
        {"0 1 S 2 3 4", "234"},  // a marker drops an unfinished triangle
        {"S 0 1 2 F 3 4 5 T 6 7 8", "012 345 678"},
        {"", ""},
        {"S 0 1", ""},
        {"T S F", ""},
    };
    for (const Case& c : cases) {
        MeshObject mesh = MeshOf({c.stream});
        ASSERT_TRUE(BuildTriangleLists(mesh));
        EXPECT_EQ(Triangles(mesh.frames[0].triangles), c.triangles) << c.stream;
        EXPECT_EQ(mesh.frames[0].triangles.capacity, mesh.frames[0].triangles.count) << c.stream;  // exact room
    }
}

TEST(TriangleLists, EveryFrameStartsWithSeparateTriangles) {
    MeshObject mesh = MeshOf({"S 0 1 2 3", "0 1 2 3", "F 5 6 7 8"});
    ASSERT_TRUE(BuildTriangleLists(mesh));
    EXPECT_EQ(Triangles(mesh.frames[0].triangles), "012 213");
    EXPECT_EQ(Triangles(mesh.frames[1].triangles), "012");
    EXPECT_EQ(Triangles(mesh.frames[2].triangles), "567 578");
    EXPECT_EQ(mesh.frames[0].stream.count, 5);  // kept: only finishing frees the streams

    // Corners are whole copies of their records; a second build starts afresh.
    EXPECT_EQ(mesh.frames[0].triangles[5].u, 0.3f);
    EXPECT_EQ(mesh.frames[0].triangles[5].colour, 0x00FFFFFFu);
    ASSERT_TRUE(BuildTriangleLists(mesh));
    EXPECT_EQ(Triangles(mesh.frames[0].triangles), "012 213");
}

TEST(TriangleLists, FinishingAMeshKeepsTheListsAndBoundsAndFreesTheStreams) {
    MeshObject built = MeshOf({"S 0 1 2 3", "", "F 5 6 7 8"});
    MeshObject finished = MeshOf({"S 0 1 2 3", "", "F 5 6 7 8"});
    ASSERT_TRUE(BuildTriangleLists(built));
    ComputeFrameBounds(built);
    ASSERT_TRUE(FinishMeshFrames(finished));
    ASSERT_EQ(finished.frames.count, 3);
    for (int32_t f = 0; f < 3; ++f) {
        const MeshFrame& frame = finished.frames[f];
        EXPECT_EQ(Triangles(frame.triangles), Triangles(built.frames[f].triangles)) << f;
        EXPECT_EQ(frame.radius, built.frames[f].radius) << f;
        EXPECT_EQ(frame.centreX, built.frames[f].centreX) << f;
        EXPECT_EQ(frame.stream.data, nullptr) << f;
        EXPECT_EQ(frame.stream.capacity, 0) << f;
    }
    EXPECT_EQ(finished.hasColours, built.hasColours);
}

TEST(TriangleLists, MarkersAreFoundThroughTheColourTable) {
    MeshObject mesh = MeshOf({"0 1 2 3 4 5"});
    mesh.frames[0].stream[1].colour = 0xFFFFFFFEu;  // the table entry decides, not this copy
    mesh.frames[0].stream[4].colourIndex = 3;       // a fan marker
    ASSERT_TRUE(BuildTriangleLists(mesh));
    EXPECT_EQ(Triangles(mesh.frames[0].triangles), "012");
}

TEST(TriangleLists, HasColoursWhenTheTableHoldsAnyColourButWhite) {
    struct Case {
        std::vector<uint32_t> table;
        bool hasColours;
    };
    const Case cases[] = {
        {{}, false},
        {{0x00FFFFFFu}, false},
        {{0xFFFFFFFCu, 0xFFFFFFFDu, 0xFFFFFFFEu, 0xFFFFFFFFu, 0x00FFFFFFu}, false},
        {{0x00FFFFFFu, 0x000000FFu}, true},
        {{0xFFFFFFFDu, 0x00000000u}, true},
        {{0x01FFFFFFu}, true},  // only 0x00FFFFFF itself counts as white here
    };
    for (const Case& c : cases) {
        MeshObject mesh = MeshOf({"0 1 2"});
        GrowArrayClear(mesh.colourTable);
        for (uint32_t colour : c.table) GrowArrayAppend(mesh.colourTable, colour);
        mesh.hasColours = !c.hasColours;
        BuildTriangleLists(mesh);
        EXPECT_EQ(mesh.hasColours, c.hasColours) << c.table.size();
    }
}

TEST(FrameBounds, CentreIsTheMeanOfTheCornersAndRadiusTheFarthestCorner) {
    MeshObject mesh = MeshOf({"0 1 2", "", "0 0 0"});
    // Frame 0: corners (-1, 0, 0), (1, 0, 0), (0, 3, 0): centre (0, 1, 0), radius 2.
    MeshVertex* corners = mesh.frames[0].stream.data;
    corners[0].x = -1;
    corners[1].x = 1;
    corners[2].x = 0;
    corners[2].y = 3;
    // Frame 2: corners within 1e-4 of each other count as one point.
    mesh.frames[2].stream[1].x = 2e-4f;
    mesh.frames[2].stream[2].z = -2e-4f;
    ASSERT_TRUE(BuildTriangleLists(mesh));
    mesh.frames[1].radius = 5;
    ComputeFrameBounds(mesh);

    EXPECT_FLOAT_EQ(mesh.frames[0].centreX, 0.0f);
    EXPECT_FLOAT_EQ(mesh.frames[0].centreY, 1.0f);
    EXPECT_FLOAT_EQ(mesh.frames[0].centreZ, 0.0f);
    EXPECT_FLOAT_EQ(mesh.frames[0].radius, 2.0f);
    EXPECT_EQ(mesh.frames[1].radius, 0.0f);  // no triangles
    EXPECT_EQ(mesh.frames[1].centreX, 0.0f);
    EXPECT_EQ(mesh.frames[2].radius, 0.0f);
    EXPECT_NEAR(mesh.frames[2].centreX, 2e-4 / 3, 1e-9);
}

TEST(FrameBounds, CornersCountWithRepetitionAndHugeSpreadsGiveAnInfiniteRadius) {
    // A strip of (0,0,0), (6,0,0), (0,6,0), (12,0,0) uses its two inner points
    // twice: the centre is (4, 2, 0), not the mean (4.5, 1.5, 0) of the points.
    MeshObject mesh = MeshOf({"S 0 6 0 12", "0 1 2"});
    mesh.frames[0].stream[3].y = 6;
    mesh.frames[1].stream[0].x = -3.4e38f;
    mesh.frames[1].stream[1].x = 3.4e38f;
    mesh.frames[1].stream[2].x = 3.4e38f;
    ASSERT_TRUE(BuildTriangleLists(mesh));
    ComputeFrameBounds(mesh);
    EXPECT_FLOAT_EQ(mesh.frames[0].centreX, 4.0f);
    EXPECT_FLOAT_EQ(mesh.frames[0].centreY, 2.0f);
    EXPECT_FLOAT_EQ(mesh.frames[0].radius, std::sqrt(68.0f));
    EXPECT_TRUE(std::isinf(mesh.frames[1].radius));
}

}  // namespace
