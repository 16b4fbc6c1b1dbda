/*
 * Tests LoadMzwFile on three kinds of input: models made by the fixture's writer, hand-written
 * text models, and byte images patched to hold bad counts or values. Input is read from registered
 * memory blocks or from files in the test directory. Each case loads into a MeshObject and checks
 * the per-frame vertex streams, the colour table and the error log. A refused load must log
 * exactly the read-error lines, plus a version line for wrong binary versions, and must leave the
 * mesh with no frames, no colours and loaded false. The text path is also driven in two steps,
 * ReadTextModel and then BuildMeshFromText.
 */
#include "runtime/gfx3d/mzw_loader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "gfx3d/model_fixture.h"
#include "runtime/gfx3d/mzw_normal_table.h"
#include "support/temp_dir.h"

namespace {

// The double forms go into the version field, which Patch writes as an eight-byte double at
// kVersionAt. The float forms go into positions, texture coordinates, offsets and scales.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();
constexpr float kInff = std::numeric_limits<float>::infinity();

// Every refused file adds these two lines to the log: a fixed line, then the name exactly as
// passed to the loader, each ending in a newline.
std::string ReadErrorLines(const BasicString& name) { return "# read error\n" + std::string(name.View()) + "\n"; }

// A text model: the converter's layout for one triangle in two frames, with
// the texture coordinates, colours and point indices given.
std::string TextModelFile(const std::string& coords, const std::string& faces, const std::string& frames) {
    // Only one CRLF is added between sections, so coords, faces and frames must each end in their
    // own CRLF. The extra CRLF after coords then leaves a blank line, as the converter's files
    // have.
    return "MZWA 1.1 #MZA-FILE ver. 1.1\r\n\r\n" + coords + "\r\n" + faces + "\r\n" + frames;
}

// Three coordinates whose v values are stored as -0, -0.25 and -1. The text loader negates v, so
// the corners get v of 0, 0.25 and 1.
const char kCoords[] = "3 #TexCount\r\n0\t-0\r\n1\t-0.25\r\n0\t-1\r\n";
// One face with colour numbers 255 128 0, then its corner count 3 and three pairs of point index
// and coordinate index: (0,0), (1,1), (2,2).
const char kFace[] = "1 #FaceCount\r\n255\t128\t0\r\n3 \t0\t0\t1\t1\t2\t2\r\n";
// Two frames of three points. Each point is a position and a normal: frame 0 lies at z = 0 with
// normal +z, frame 1 at z = 2 with normal +y.
const char kFrames[] =
    "2 #FrameCount\r\n\r\n"
    "3 #PointCount of Frame 0\r\n0\t0\t0\t\t0\t0\t1\r\n1\t0\t0\t\t0\t0\t1\r\n0\t1\t0\t\t0\t0\t1\r\n\r\n"
    "3 #PointCount of Frame 1\r\n0\t0\t2\t\t0\t1\t0\r\n1\t0\t2\t\t0\t1\t0\r\n0\t1\t2\t\t0\t1\t0\r\n";

// Builds on TempDirTest, whose directory holds the model files the tests write and ErrorLog.txt,
// the file NewLog deletes.
class MzwLoaderTest : public TempDirTest {
protected:
    // The log lines written since the previous call.
    std::string NewLog() {
        const std::string log = ReadLog();
        // Deleting the log after reading it means the next call returns only what later loads
        // wrote, so each check sees just its own load's lines.
        std::filesystem::remove(Path("ErrorLog.txt"));
        return log;
    }

    // Checks that the arrays were freed, not only emptied: a refusal after a good load must
    // release what that load allocated.
    static void ExpectEmpty(const MeshObject& mesh) {
        EXPECT_EQ(mesh.frames.count, 0);
        EXPECT_EQ(mesh.frames.data, nullptr);
        EXPECT_EQ(mesh.colourTable.count, 0);
        EXPECT_EQ(mesh.colourTable.data, nullptr);
        EXPECT_FALSE(mesh.loaded);
    }

    // Loads bytes from memory and expects a refusal with the read-error lines.
    void ExpectRefused(const std::vector<uint8_t>& bytes, const std::string& what) {
        RegisteredBlock file(bytes);
        MeshObject mesh;
        EXPECT_FALSE(LoadMzwFile(mesh, file.Name())) << what;
        // Exactly the read-error lines and nothing else, so binary version refusals, which add
        // their own line, are checked in a separate test.
        EXPECT_EQ(NewLog(), ReadErrorLines(file.Name())) << what;
        ExpectEmpty(mesh);
    }
};

TEST_F(MzwLoaderTest, VersionsFrom102To200LoadAndOthersAreRefusedWithTheVersionLine) {
    struct Case {
        double version;
        const char* shown;  // "" when the version is accepted
    };
    // Acceptance compares the exact double against 1.02 and 2.0, while the message rounds to two
    // decimals. So 1.0199999 is refused although it prints as 1.02, and NaN, which fails every
    // comparison, is refused too.
    const Case cases[] = {
        {1.02, ""},
        {1.5, ""},
        {1.9999999, ""},
        {2.0, ""},
        {1.01, "1.01"},
        {2.01, "2.01"},
        {1.0199999, "1.02"},  // the limit is exact, whatever the line shows
        {2.0000001, "2.00"},
        {0.0, "0.00"},
        {-1.5, "-1.50"},
        {kNaN, "nan"},
        {kInf, "inf"},
        {-kInf, "-inf"},
    };
    for (const Case& c : cases) {
        // The record layout has to match the version the loader sees. Versions of 2.0 and above
        // get float records and lower ones quantised records, so 1.9999999 is written with the
        // quantised model.
        MzwModelData model = c.version >= 2.0 ? SmallFloatModel() : SmallQuantModel();
        std::vector<uint8_t> bytes = WriteMzwBytes(model);
        Patch(bytes, kVersionAt, c.version);
        RegisteredBlock file(bytes);
        MeshObject mesh;
        const bool loaded = LoadMzwFile(mesh, file.Name());
        if (*c.shown == 0) {
            EXPECT_TRUE(loaded) << c.version;
            EXPECT_TRUE(mesh.loaded);
            EXPECT_EQ(mesh.frames.count, 2);
            EXPECT_EQ(NewLog(), "");
        } else {
            EXPECT_FALSE(loaded) << c.version;
            // The version line comes before the read-error lines and shows the value with two
            // decimals, or as nan, inf or -inf.
            EXPECT_EQ(NewLog(), std::string("Wrong .mzw version: ") + c.shown + ". Can use 1.02-2.00\n" +
                                    ReadErrorLines(file.Name()));
            ExpectEmpty(mesh);
        }
    }
}

TEST_F(MzwLoaderTest, FloatRecordsKeepPositionsAndTakeNormalColourAndTextureByIndex) {
    // Normal indices 161, 162, 255 and 1. Index 161 still reads a table entry, and 162 and 255
    // fall in the zero range. The colour indices point into a table of three colours, and record 1
    // uses the marker value 0xFFFFFFFE.
    const MzwModelData model = FloatModel({0x000000FFu, 0xFFFFFFFEu, 0x00FFFFFFu},
                                          {{FloatRecord(0.1f, -2.5f, 1e-30f, 161, 2), FloatRecord(0, 0, 0, 162, 1),
                                            FloatRecord(-7, 8, 9, 255, 0), FloatRecord(1, 2, 3, 1, 2)}});
    RegisteredBlock file(WriteMzwBytes(model));
    MeshObject mesh;
    ASSERT_TRUE(LoadMzwFile(mesh, file.Name()));
    ASSERT_EQ(mesh.frames.count, 1);
    const GrowArray<MeshVertex>& stream = mesh.frames[0].stream;
    ASSERT_EQ(stream.count, 4);  // the marker record stays in the stream

    const MeshVertex& first = stream[0];
    EXPECT_EQ(first.x, 0.1f);
    EXPECT_EQ(first.y, -2.5f);
    // Kept bit for bit: 1e-30 is a subnormal-range value, and a float record's position is not
    // scaled.
    EXPECT_EQ(first.z, 1e-30f);
    EXPECT_EQ(first.nx, MzwNormalTable[161].x);
    EXPECT_EQ(first.ny, -0.587785f);
    EXPECT_EQ(first.nz, -0.425325f);
    // Record 0 gets coordinate pair 0 from FloatModel: u = 0 / 8 = 0 and v = 1 - 0 / 16 = 1.
    EXPECT_EQ(first.u, 0.0f);
    EXPECT_EQ(first.v, 1.0f);  // the float format keeps v as stored
    // Colour index 2 selects 0x00FFFFFF, and colourIndex keeps the index itself.
    EXPECT_EQ(first.colour, 0x00FFFFFFu);
    EXPECT_EQ(first.colourIndex, 2u);
    EXPECT_EQ(first.red, 1.0f);
    EXPECT_EQ(first.alpha, 1.0f);
    for (int i = 0; i < 3; ++i) {
        // Float records leave all three aux vectors zero; quantised records fill aux2 and aux3
        // (see the next test).
        EXPECT_EQ(first.aux1[i], 0.0f);
        EXPECT_EQ(first.aux2[i], 0.0f);
        EXPECT_EQ(first.aux3[i], 0.0f);
    }
    EXPECT_EQ(stream[1].colour, 0xFFFFFFFEu);
    EXPECT_EQ(stream[1].nx, 0.0f);  // indices 162 to 255 give the zero vector
    EXPECT_EQ(stream[2].nz, 0.0f);
    // Record 2's pair: u = 2 / 8 = 0.25, v = 1 - 2 / 16 = 0.875. Its colour index 0 gives
    // 0x000000FF, which is red 1 and green 0, because red is the low byte.
    EXPECT_EQ(stream[2].u, 2.0f / 8.0f);
    EXPECT_EQ(stream[2].v, 1.0f - 2.0f / 16.0f);
    EXPECT_EQ(stream[2].red, 1.0f);
    EXPECT_EQ(stream[2].green, 0.0f);
    EXPECT_EQ(stream[3].nx, MzwNormalTable[1].x);
    // The table keeps the file's colours in file order, marker values included.
    ASSERT_EQ(mesh.colourTable.count, 3);
    EXPECT_EQ(mesh.colourTable[1], 0xFFFFFFFEu);
}

TEST_F(MzwLoaderTest, QuantisedRecordsDecodeByOffsetAndScaleAndNegateV) {
    RegisteredBlock file(WriteMzwBytes(SmallQuantModel()));
    MeshObject mesh;
    ASSERT_TRUE(LoadMzwFile(mesh, file.Name()));
    ASSERT_EQ(mesh.frames.count, 2);
    ASSERT_EQ(mesh.frames[0].stream.count, 5);

    // (128, 0, 255) with offset (128, 0, 0) and scale (0.5, 1, 2).
    const MeshVertex& vertex = mesh.frames[0].stream[1];
    EXPECT_EQ(vertex.x, 0.0f);
    EXPECT_EQ(vertex.y, 0.0f);
    // z = (255 - 0) x 2 = 510 and x = (128 - 128) x 0.5 = 0. The y scale keeps the writer's
    // default, and y is 0 either way.
    EXPECT_EQ(vertex.z, 510.0f);
    EXPECT_EQ(vertex.u, 0.5f);
    // Coordinate pair 1 is (0.5, 0.5). Quantised records negate v, whereas float records keep it
    // as stored.
    EXPECT_EQ(vertex.v, -0.5f);
    EXPECT_EQ(vertex.nx, MzwNormalTable[10].x);
    EXPECT_EQ(vertex.nz, MzwNormalTable[10].z);
    // aux1 stays zero, while aux2 and aux3 both carry the same table vector.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(vertex.aux1[i], 0.0f);
    EXPECT_EQ(vertex.aux2[0], -0.525731f);  // the table's first normal
    EXPECT_EQ(vertex.aux2[2], 0.850651f);
    EXPECT_EQ(vertex.aux3[0], -0.525731f);
    EXPECT_EQ(vertex.aux3[1], 0.0f);
    EXPECT_EQ(vertex.colour, 0x00FF8000u);

    // Record 0 uses colour index 1, the marker 0xFFFFFFFD, and coordinate pair 0, (0.25, 0.75),
    // whose v becomes -0.75.
    EXPECT_EQ(mesh.frames[0].stream[0].colour, 0xFFFFFFFDu);
    EXPECT_EQ(mesh.frames[0].stream[0].v, -0.75f);
    EXPECT_EQ(mesh.frames[0].stream[2].x, -64.0f);  // (0 - 128) x 0.5
    EXPECT_EQ(mesh.frames[0].stream[4].nx, 0.0f);   // normal index 200
    // Frame 1's record 3 has z byte 1: (1 - 0) x 2 = 2.
    EXPECT_EQ(mesh.frames[1].stream[3].z, 2.0f);
}

TEST_F(MzwLoaderTest, QuantisedDecodeRoundsEachStepToSingleFloat) {
    // A record where one rounding of the exact (q - offset) x scale, as double
    // arithmetic gives, lands one step below the result of rounding twice.
    const uint8_t q = 227;
    const float offset = 0x1.c6aa52p+5f;
    const float scale = 0x1.5e0e8ep+5f;
    const float expected = 0x1.d16024p+12f;
    // This assertion proves that the chosen values separate one rounding from two. Without it the
    // test could pass whichever way the loader rounds.
    ASSERT_NE(static_cast<float>((double{q} - offset) * scale), expected);

    MzwModelData model;
    // 1.02 is the lowest accepted version and reads quantised records.
    model.version = 1.02;
    model.colours = {0};
    // One record needs one coordinate pair; a record count above the pair count is refused.
    model.texCoords = {0, 0};
    MzwFrameData frame;
    for (int axis = 0; axis < 3; ++axis) {
        frame.offset[axis] = offset;
        frame.scale[axis] = scale;
    }
    frame.quantRecords = {{q, q, q, 0, 0}};
    model.frames.push_back(frame);
    RegisteredBlock file(WriteMzwBytes(model));
    MeshObject mesh;
    ASSERT_TRUE(LoadMzwFile(mesh, file.Name()));
    // All three axes share the same byte, offset and scale, so x and z both have to show the
    // twice-rounded result.
    EXPECT_EQ(mesh.frames[0].stream[0].x, expected);
    EXPECT_EQ(mesh.frames[0].stream[0].z, expected);
}

TEST_F(MzwLoaderTest, ColourValuesGiveColourFloatsAndTheTopValuesWhite) {
    struct Case {
        uint32_t colour;
        float red, green, blue;
    };
    // Channels come from the low three bytes with red lowest, so 0x00FF8000 gives red 0, green
    // 128/255 and blue 1. Values from 0xFFFFFFFC up are white whatever their bytes hold, and alpha
    // is 1 in every case, including 0.
    const Case cases[] = {
        {0x00FF8000u, 0.0f, 128.0f / 255.0f, 1.0f},
        {0xFFFFFFFCu, 1, 1, 1},
        {0xFFFFFFFDu, 1, 1, 1},  // markers are white too
        {0xFFFFFFFFu, 1, 1, 1},
        {0x12345678u, 0x78 / 255.0f, 0x56 / 255.0f, 0x34 / 255.0f},  // the top byte is ignored
        {0x00FFFFFFu, 1, 1, 1},
        {0, 0, 0, 0},
    };
    std::vector<uint32_t> colours;
    std::vector<MzwFloatRecord> records;
    for (const Case& c : cases) {
        // Record i uses colour index i, so stream vertex i lines up with case i.
        records.push_back(FloatRecord(1, 2, 3, 0, static_cast<uint8_t>(colours.size())));
        colours.push_back(c.colour);
    }
    RegisteredBlock file(WriteMzwBytes(FloatModel(colours, {records})));
    MeshObject mesh;
    ASSERT_TRUE(LoadMzwFile(mesh, file.Name()));
    for (int32_t i = 0; i < mesh.frames[0].stream.count; ++i) {
        const MeshVertex& vertex = mesh.frames[0].stream[i];
        const Case& c = cases[i];
        EXPECT_EQ(vertex.colour, c.colour);
        EXPECT_EQ(vertex.red, c.red) << std::hex << c.colour;
        EXPECT_EQ(vertex.green, c.green) << std::hex << c.colour;
        EXPECT_EQ(vertex.blue, c.blue) << std::hex << c.colour;
        EXPECT_EQ(vertex.alpha, 1.0f);
    }
}

TEST_F(MzwLoaderTest, DiskFilesReadLikeMemoryBlocks) {
    for (const MzwModelData& model : {SmallFloatModel(), SmallQuantModel()}) {
        const std::vector<uint8_t> bytes = WriteMzwBytes(model);
        RegisteredBlock file(bytes);
        MeshObject fromMemory, fromDisk;
        ASSERT_TRUE(LoadMzwFile(fromMemory, file.Name()));
        ASSERT_TRUE(LoadMzwFile(fromDisk, WriteTestFile("model.mzw", bytes).c_str()));
        ASSERT_EQ(fromDisk.frames.count, fromMemory.frames.count);
        for (int32_t f = 0; f < fromDisk.frames.count; ++f) {
            const GrowArray<MeshVertex>& a = fromMemory.frames[f].stream;
            const GrowArray<MeshVertex>& b = fromDisk.frames[f].stream;
            ASSERT_EQ(a.count, b.count);
            // Compares every byte of each vertex, so memory and disk reads must fill every field
            // the same way.
            EXPECT_EQ(std::memcmp(a.data, b.data, sizeof(MeshVertex) * static_cast<size_t>(a.count)), 0);
        }
    }
    MeshObject mesh;
    EXPECT_FALSE(LoadMzwFile(mesh, Path("missing.mzw").string().c_str()));
    EXPECT_EQ(NewLog(), "");  // a file that cannot be opened is no read error
}

TEST_F(MzwLoaderTest, ALoadReplacesTheMeshAndARefusalLeavesItEmpty) {
    RegisteredBlock floatFile(WriteMzwBytes(SmallFloatModel()));
    RegisteredBlock quantFile(WriteMzwBytes(SmallQuantModel()));
    RegisteredBlock badFile(std::string("not a model"));
    MeshObject mesh;
    ASSERT_TRUE(LoadMzwFile(mesh, floatFile.Name()));
    // The counts are the quantised model's, 2 colours and 5 records, not the float model's 3 and 8
    // added to them: a second load replaces the first.
    ASSERT_TRUE(LoadMzwFile(mesh, quantFile.Name()));
    EXPECT_EQ(mesh.colourTable.count, 2);
    EXPECT_EQ(mesh.frames[0].stream.count, 5);
    // A refusal after two good loads still leaves the mesh empty.
    EXPECT_FALSE(LoadMzwFile(mesh, badFile.Name()));
    ExpectEmpty(mesh);
}

TEST_F(MzwLoaderTest, FilesWithoutTheMagicAreReadAsText) {
    std::vector<uint8_t> almost = WriteMzwBytes(SmallFloatModel());
    // With one magic byte changed the file goes to the text reader, and its binary bytes must fail
    // there as unreadable.
    almost[3] = 1;  // 17 B3 C6 01
    const std::string text = TextModelFile(kCoords, kFace, kFrames);

    RegisteredBlock textFile(text);
    MeshObject mesh;
    ASSERT_TRUE(LoadMzwFile(mesh, textFile.Name()));
    EXPECT_TRUE(mesh.loaded);
    EXPECT_EQ(mesh.frames.count, 2);
    EXPECT_EQ(NewLog(), "");

    // Not text either: the read-error lines, no version line.
    ExpectRefused(almost, "magic off by one");
    // Three bytes of the magic, an empty block, and text carrying version 9 all get only the
    // read-error lines; only binary files get a version line.
    ExpectRefused({0x17, 0xB3, 0xC6}, "three bytes of the magic");
    ExpectRefused({}, "empty");
    ExpectRefused(std::vector<uint8_t>{'M', 'Z', 'W', 'A', ' ', '9'}, "text of a later version");
}

TEST_F(MzwLoaderTest, TextFacesBecomeFansWithTheirColourAndNegatedV) {
    RegisteredBlock file(TextModelFile(kCoords, kFace, kFrames));
    MeshObject mesh;
    ASSERT_TRUE(LoadMzwFile(mesh, file.Name()));
    ASSERT_EQ(mesh.frames.count, 2);
    ASSERT_EQ(mesh.colourTable.count, 2);
    EXPECT_EQ(mesh.colourTable[0], 0xFFFFFFFDu);  // the marker is found through the table too
    EXPECT_EQ(mesh.colourTable[1], 0x000080FFu);

    // The fan for one triangle holds a marker vertex followed by the three corners, so there are
    // four entries.
    const GrowArray<MeshVertex>& stream = mesh.frames[1].stream;
    ASSERT_EQ(stream.count, 4);
    EXPECT_EQ(stream[0].colour, 0xFFFFFFFDu);
    EXPECT_EQ(stream[0].colourIndex, 0u);
    EXPECT_EQ(stream[0].red, 1.0f);
    EXPECT_EQ(stream[0].alpha, 1.0f);
    // stream[2] is corner 1: point 1 of frame 1, (1, 0, 2) with normal +y, and coordinate 1, (1,
    // -0.25), whose v is negated to 0.25.
    const MeshVertex& corner = stream[2];
    EXPECT_EQ(corner.x, 1.0f);
    EXPECT_EQ(corner.z, 2.0f);
    EXPECT_EQ(corner.ny, 1.0f);
    EXPECT_EQ(corner.u, 1.0f);
    EXPECT_EQ(corner.v, 0.25f);
    EXPECT_EQ(corner.colour, 0x000080FFu);
    EXPECT_EQ(corner.colourIndex, 1u);
    EXPECT_EQ(corner.red, 1.0f);
    EXPECT_EQ(corner.green, 128.0f / 255.0f);
    EXPECT_EQ(corner.blue, 0.0f);
    EXPECT_EQ(stream[3].v, 1.0f);
    EXPECT_FALSE(std::signbit(stream[1].v));  // -(-0) is +0

    // Colour numbers keep their low 8 bits; a model without texture
    // coordinates leaves u and v at 0 whatever its coordinate indices say.
    RegisteredBlock bare(TextModelFile("0\r\n", "1\r\n511 -1 256\r\n3 0 7 1 7 2 7\r\n", kFrames));
    ASSERT_TRUE(LoadMzwFile(mesh, bare.Name()));
    // 511, -1 and 256 keep 0xFF, 0xFF and 0x00; with red in the low byte that gives 0x0000FFFF.
    EXPECT_EQ(mesh.frames[0].stream[1].colour, 0x0000FFFFu);
    EXPECT_EQ(mesh.frames[0].stream[2].u, 0.0f);
    EXPECT_EQ(mesh.frames[0].stream[2].v, 0.0f);
}

TEST_F(MzwLoaderTest, TextModelsWithBadIndicesOrTooManyColoursAreRefused) {
    // One frame of three points, so valid point indices are 0 to 2.
    const std::string frames3 = "1\r\n3\r\n0 0 0 0 0 1\r\n1 0 0 0 0 1\r\n0 1 0 0 0 1\r\n";
    // The second frame has only two points, so point index 2, valid in frame 0, is missing in
    // frame 1.
    const std::string shortSecondFrame = "2\r\n3\r\n0 0 0 0 0 1\r\n1 0 0 0 0 1\r\n0 1 0 0 0 1\r\n2\r\n0 0 0 0 0 1\r\n1 0 0 0 0 1\r\n";
    struct Case {
        const char* what;
        std::string coords, faces, frames;
    };
    const Case cases[] = {
        {"point index at the point count", kCoords, "1\r\n1 1 1\r\n3 0 0 1 1 3 2\r\n", frames3},
        {"negative point index", kCoords, "1\r\n1 1 1\r\n3 -1 0 1 1 2 2\r\n", frames3},
        {"point missing in a later frame", kCoords, "1\r\n1 1 1\r\n3 0 0 1 1 2 2\r\n", shortSecondFrame},
        {"coordinate index at the count", kCoords, "1\r\n1 1 1\r\n3 0 0 1 3 2 2\r\n", frames3},
        {"negative coordinate index", kCoords, "1\r\n1 1 1\r\n3 0 -1 1 1 2 2\r\n", frames3},
        {"infinite position", kCoords, kFace, "1\r\n3\r\n1e39 0 0 0 0 1\r\n1 0 0 0 0 1\r\n0 1 0 0 0 1\r\n"},
        {"infinite normal", kCoords, kFace, "1\r\n3\r\n0 0 0 0 0 -1e39\r\n1 0 0 0 0 1\r\n0 1 0 0 0 1\r\n"},
        {"infinite texture coordinate", "3\r\n0 0\r\n1 1e40\r\n0 1\r\n", kFace, frames3},
    };
    for (const Case& c : cases) {
        const std::string text = TextModelFile(c.coords, c.faces, c.frames);
        ExpectRefused(std::vector<uint8_t>(text.begin(), text.end()), c.what);
    }

    // colourIndex is one byte: 256 distinct values with the marker load, 257 do not.
    for (int faces : {255, 256}) {
        std::string list = std::to_string(faces) + "\r\n";
        // Face i has colour numbers (i, 7, 0), so each face adds a distinct value. With the marker
        // the table then holds faces + 1 entries.
        for (int i = 0; i < faces; ++i) list += std::to_string(i) + " 7 0 3 0 0 1 1 2 2\r\n";
        const std::string text = TextModelFile(kCoords, list, frames3);
        RegisteredBlock file(text);
        MeshObject mesh;
        EXPECT_EQ(LoadMzwFile(mesh, file.Name()), faces == 255) << faces;
        // A refusal leaves the colour table empty rather than keeping the 256 entries already
        // gathered.
        EXPECT_EQ(mesh.colourTable.count, faces == 255 ? 256 : 0);
        if (faces == 256) {
            EXPECT_EQ(NewLog(), ReadErrorLines(file.Name()));
        }
    }
}

TEST_F(MzwLoaderTest, TextFacesRepeatedOverManyFramesCannotDemandUnjustifiedMemory) {
    // 400 faces of 3 corners and 200 frames of one point each would make
    // 320,000 records from a few kilobytes of text.
    std::string faces = "400\r\n";
    // Each face has colour 1 1 1 and three corners that all use point 0 and coordinate 0, so every
    // index is valid.
    for (int i = 0; i < 400; ++i) faces += "1 1 1 3 0 0 0 0 0 0\r\n";
    std::string frames = "200\r\n";
    for (int i = 0; i < 200; ++i) frames += "1 0 0 0 0 0 1\r\n";
    const std::string text = TextModelFile("1 0 0\r\n", faces, frames);
    // Each face becomes a marker plus three corners, 4 entries; 400 faces x 4 x 200 frames gives
    // the 320,000 records. The load must be refused even though every index is valid.
    ExpectRefused(std::vector<uint8_t>(text.begin(), text.end()), "faces times frames");
}

TEST_F(MzwLoaderTest, BadBinaryFilesAreReadErrorsWithoutAllocatingForTheirCounts) {
    const std::vector<uint8_t> floatBytes = WriteMzwBytes(SmallFloatModel());
    const std::vector<uint8_t> quantBytes = WriteMzwBytes(SmallQuantModel());
    const size_t floatFrame0 = kColoursAt + 3 * 4 + 8 * 8;  // after 3 colours and 8 texture coordinates
    // In the quantised model two colours of 4 bytes and five coordinate pairs of 8 bytes come
    // before frame 0, whose first field is the record count being patched.
    const size_t quantFrame0 = kColoursAt + 2 * 4 + 5 * 8;
    struct Case {
        const char* what;
        bool quantised;
        size_t at;
        int32_t value;
    };
    // The file holds two frames, so a count of 3 asks for a frame past the end. Huge and negative
    // counts must fail before anything is allocated for them.
    const Case patches[] = {
        {"negative frame count", false, kFrameCountAt, -1},
        {"huge frame count", false, kFrameCountAt, INT32_MAX},
        {"one frame more than the file holds", false, kFrameCountAt, 3},
        {"negative colour count", false, kColourCountAt, -1},
        {"huge colour count", false, kColourCountAt, INT32_MAX},
        {"colour count of a gigabyte", true, kColourCountAt, 0x10000000},
        {"negative texture coordinate count", false, kTexCoordCountAt, -2},
        {"huge texture coordinate count", true, kTexCoordCountAt, INT32_MAX},
        {"negative vertex count", false, floatFrame0, -1},
        {"huge vertex count", false, floatFrame0, INT32_MAX},
        {"negative quantised vertex count", true, quantFrame0, -5},
        {"huge quantised vertex count", true, quantFrame0, 0x40000000},
        {"more records than texture coordinates", true, quantFrame0, 6},
    };
    for (const Case& c : patches) {
        std::vector<uint8_t> bytes = c.quantised ? quantBytes : floatBytes;
        Patch(bytes, c.at, c.value);
        ExpectRefused(bytes, c.what);
    }

    struct ModelCase {
        const char* what;
        MzwModelData model;
    };
    MzwModelData fewCoords = SmallFloatModel();
    // Fourteen floats make seven pairs, one short for frame 0's eight records.
    fewCoords.texCoords.resize(14);  // seven coordinates for eight records
    MzwModelData badColour = SmallFloatModel();
    badColour.frames[1].records[2].colourIndex = 3;  // three colours
    // With no colours, colour index 0 has nothing to select.
    MzwModelData noColours = FloatModel({}, {{FloatRecord(0, 0, 0)}});
    MzwModelData nanX = SmallFloatModel();
    nanX.frames[1].records[0].x = kNaNf;
    MzwModelData infY = SmallFloatModel();
    infY.frames[0].records[7].y = kInff;
    MzwModelData negInfZ = SmallFloatModel();
    negInfZ.frames[0].records[0].z = -kInff;
    MzwModelData nanV = SmallFloatModel();
    // Float 5 is the v of pair 2.
    nanV.texCoords[2 * 2 + 1] = kNaNf;  // used by record 2
    MzwModelData nanOffset = SmallQuantModel();
    nanOffset.frames[1].offset[1] = kNaNf;
    MzwModelData infScale = SmallQuantModel();
    infScale.frames[0].scale[2] = kInff;
    MzwModelData overflow = SmallQuantModel();
    overflow.frames[0].scale[2] = 3e38f;  // 255 x 3e38 is beyond the float range
    MzwModelData badQuantColour = SmallQuantModel();
    // The quantised model has two colours, so index 2 is one past the end.
    badQuantColour.frames[0].quantRecords[4].colourIndex = 2;
    const ModelCase models[] = {
        {"more records than texture coordinates", fewCoords},
        {"colour index at the colour count", badColour},
        {"colour index without colours", noColours},
        {"not-a-number x", nanX},
        {"infinite y", infY},
        {"negative infinite z", negInfZ},
        {"not-a-number texture coordinate", nanV},
        {"not-a-number offset", nanOffset},
        {"infinite scale", infScale},
        {"position beyond the float range", overflow},
        {"quantised colour index at the colour count", badQuantColour},
    };
    // Each model comes through the writer, so only the one field changed above is bad.
    for (const ModelCase& c : models) ExpectRefused(WriteMzwBytes(c.model), c.what);

    // A marker is not a vertex: what its position holds does not matter.
    MzwModelData markerNaN = SmallFloatModel();
    // Record 3 of frame 0 uses colour index 1, the marker value 0xFFFFFFFE.
    markerNaN.frames[0].records[3].x = kNaNf;
    RegisteredBlock file(WriteMzwBytes(markerNaN));
    MeshObject mesh;
    EXPECT_TRUE(LoadMzwFile(mesh, file.Name()));
}

TEST_F(MzwLoaderTest, TruncatedFilesAreReadErrorsAtEveryCut) {
    for (const MzwModelData& model : {SmallFloatModel(), SmallQuantModel()}) {
        const std::vector<uint8_t> bytes = WriteMzwBytes(model);
        // Every prefix from 0 bytes up to one byte short is refused, both from memory and from
        // disk, so no read may run past the data.
        for (size_t cut = 0; cut < bytes.size(); ++cut) {
            const std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
            ExpectRefused(part, "memory cut at " + std::to_string(cut));

            const std::string path = WriteTestFile("cut.mzw", part);
            MeshObject mesh;
            EXPECT_FALSE(LoadMzwFile(mesh, path.c_str())) << cut;
            // For disk files the second read-error line holds the path as given.
            EXPECT_EQ(NewLog(), ReadErrorLines(BasicString(path.c_str()))) << "disk cut at " << cut;
            ExpectEmpty(mesh);
        }
        // Bytes after the last frame are not read.
        std::vector<uint8_t> longer = bytes;
        longer.resize(bytes.size() + 7, 0xEE);
        RegisteredBlock file(longer);
        MeshObject mesh;
        EXPECT_TRUE(LoadMzwFile(mesh, file.Name()));
    }
}

TEST_F(MzwLoaderTest, BuildMeshFromTextReplacesTheMesh) {
    RegisteredBlock textFile(TextModelFile(kCoords, kFace, kFrames));
    TextModel text;
    // ReadTextModel only parses the text; BuildMeshFromText turns the parsed text into frames and
    // colours in a given mesh.
    ASSERT_TRUE(ReadTextModel(text, textFile.Name()));
    MeshObject mesh;
    RegisteredBlock floatFile(WriteMzwBytes(SmallFloatModel()));
    ASSERT_TRUE(LoadMzwFile(mesh, floatFile.Name()));
    // The mesh held the float model. These counts are the text model's, so the build replaces that
    // model entirely.
    ASSERT_TRUE(BuildMeshFromText(text, mesh));
    EXPECT_EQ(mesh.frames.count, 2);
    EXPECT_EQ(mesh.frames[0].stream.count, 4);
    EXPECT_EQ(mesh.colourTable.count, 2);

    // Point index 9 is past the three points of each frame, so the build fails and leaves the mesh
    // empty although it held a model.
    text.faces[0].pointIndices[1] = 9;
    EXPECT_FALSE(BuildMeshFromText(text, mesh));
    ExpectEmpty(mesh);
}

}  // namespace
