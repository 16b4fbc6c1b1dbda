// mzwmake: the exact bytes of the MZW writer, the description reader and its
// mistakes, the model check, the tool run as a program, and the bundled flag.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/files/byte_order.h"
#include "support/run_command.h"
#include "support/temp_dir.h"
#include "tools/mzwmake/mzw_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Float format: a record and a strip marker in frame 0, an empty frame 1.
MzwModelData TinyFloatModel() {
    // Version 2.0 stores float records. The second colour is the strip marker, so frame 0 is one
    // vertex followed by a record pointing at that marker; frame 1 stays empty.
    MzwModelData model;
    model.version = 2.0;
    model.colours = {0x00FF8000, 0xFFFFFFFE};
    model.texCoords = {0.5f, -1.0f, 0.25f, 2.0f};
    model.frames.resize(2);
    model.frames[0].records = {{1.0f, -2.0f, 0.5f, 7, 0}, {0, 0, 0, 0, 1}};
    return model;
}

// Every value is little-endian. The file starts with a 24-byte header: magic, 8-byte version, then
// the frame, colour and pair counts. Then come 4 bytes per colour, 8 per texture pair, and for
// each frame a 32-bit vertexCount followed by 14-byte records (three floats, a normal byte, a
// colour byte).
const Bytes kTinyFloatBytes = {
    0x17, 0xB3, 0xC6, 0x00,                          // magic 13021975
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40,  // version 2.0
    0x02, 0x00, 0x00, 0x00,                          // frameCount
    0x02, 0x00, 0x00, 0x00,                          // colourCount
    0x02, 0x00, 0x00, 0x00,                          // texCoordCount
    0x00, 0x80, 0xFF, 0x00, 0xFE, 0xFF, 0xFF, 0xFF,  // colours
    0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x80, 0xBF,  // (0.5, -1)
    0x00, 0x00, 0x80, 0x3E, 0x00, 0x00, 0x00, 0x40,  // (0.25, 2)
    0x02, 0x00, 0x00, 0x00,                          // frame 0: vertexCount
    0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x3F, 0x07, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01,
    0x00, 0x00, 0x00, 0x00,  // frame 1: vertexCount
};

// This is the same model as text. 'colour rgb R G B' packs to 0xBBGGRR, so 0 128 255 becomes
// 0x00FF8000. 'colour strip' makes the marker entry, and the bare 'strip' line makes the record
// that uses it.
const char kTinyFloatDescription[] =
    "# tiny float model\n"
    "mzw 2.0\n"
    "colour rgb 0 128 255   # 0x00FF8000\n"
    "colour strip\n"
    "texcoord 0.5 -1\n"
    "texcoord 0.25 2\n"
    "frame\n"
    "v 1 -2 0.5 7 0\n"
    "strip\n"
    "frame\n";

// Quantised format: two frames of one record each.
MzwModelData TinyQuantModel() {
    // Version 1.5 is below 2.0, so the frames hold quantised records. Each frame is set as {float
    // records, offset, scale, quantised records}, which leaves the float list empty.
    MzwModelData model;
    model.version = 1.5;
    model.colours = {0x000000FF};
    model.texCoords = {0.0f, 0.75f};
    model.frames.resize(2);
    model.frames[0] = {{}, {128, 0, 0}, {0.5f, 1, 2}, {{128, 0, 255, 5, 0}}};
    model.frames[1] = {{}, {0, -1, 0.5f}, {1, 1, 1}, {{1, 2, 3, 161, 0}}};
    return model;
}

// A quantised frame is vertexCount, a 12-byte offset and a 12-byte scale, so it takes 28 bytes
// before its records. Each record is 5 bytes: three coordinate bytes, then the normal and colour
// bytes.
const Bytes kTinyQuantBytes = {
    0x17, 0xB3, 0xC6, 0x00,                          // magic
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x3F,  // version 1.5
    0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
    0xFF, 0x00, 0x00, 0x00,                          // colour
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x3F,  // (0, 0.75)
    0x01, 0x00, 0x00, 0x00,                          // frame 0: vertexCount
    0x00, 0x00, 0x00, 0x43, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // offset
    0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40,  // scale
    0x80, 0x00, 0xFF, 0x05, 0x00,                                            // record
    0x01, 0x00, 0x00, 0x00,                          // frame 1
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0xBF, 0x00, 0x00, 0x00, 0x3F,
    0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x80, 0x3F,
    0x01, 0x02, 0x03, 0xA1, 0x00,
};

// In a quantised description each 'frame' line carries the frame's offset and scale, and 'q' lines
// give the byte records.
const char kTinyQuantDescription[] =
    "mzw 1.5\n"
    "colour 0xFF\n"
    "texcoord 0 0.75\n"
    "frame offset 128 0 0 scale 0.5 1 2\n"
    "q 128 0 255 5 0\n"
    "frame offset 0 -1 0.5 scale 1 1 1\n"
    "q 1 2 3 161 0\n";

// These read a 32-bit value or an 8-byte double at a byte offset of the written file.
uint32_t Le32(const Bytes& bytes, size_t at) { return LoadU32(bytes.data() + at); }
double Le64Double(const Bytes& bytes, size_t at) { return LoadF64(bytes.data() + at); }

// A failed parse records a test failure with the reader's message but still returns the model, so
// the caller's own comparison also runs and reports.
MzwModelData MustParse(const std::string& text) {
    MzwModelData model;
    std::string error;
    EXPECT_TRUE(ParseMzwDescription(text, model, error)) << error;
    return model;
}

}  // namespace

// ---- Writer ----------------------------------------------------------------

TEST(MzwWriterTest, FloatFormatBytes) { EXPECT_EQ(WriteMzwBytes(TinyFloatModel()), kTinyFloatBytes); }

TEST(MzwWriterTest, QuantisedFormatBytes) { EXPECT_EQ(WriteMzwBytes(TinyQuantModel()), kTinyQuantBytes); }

// 300 colours need two bytes and 65537 pairs need three, so reading each count as four bytes
// checks the upper bytes too. Version 1.02 is quantised, so the three empty frames take 28 bytes
// each: 24 + 1200 + 524296 + 84.
TEST(MzwWriterTest, HeaderCountsUseAllFourBytes) {
    MzwModelData model;
    model.version = 1.02;
    model.colours.assign(300, 0x00123456);
    model.texCoords.assign(2 * 65537, 0.5f);
    model.frames.resize(3);
    const Bytes bytes = WriteMzwBytes(model);
    ASSERT_EQ(bytes.size(), 24u + 4 * 300 + 8 * 65537 + 3 * 28);
    EXPECT_EQ(Le32(bytes, 0), 13021975u);
    EXPECT_EQ(Le64Double(bytes, 4), 1.02);
    EXPECT_EQ(Le32(bytes, 12), 3u);
    EXPECT_EQ(Le32(bytes, 16), 300u);
    EXPECT_EQ(Le32(bytes, 20), 65537u);
    EXPECT_EQ(Le32(bytes, 24 + 4 * 299), 0x00123456u);
}

// Fixtures for the loader's error paths need files the loader must refuse.
TEST(MzwWriterTest, WritesInconsistentModelsAsGiven) {
    MzwModelData model;
    model.version = 7.5;                     // out of range, still float records
    model.colours = {0x00FFFFFF};
    model.texCoords = {1.0f, 2.0f, 3.0f};    // one pair and a stray value
    model.frames.resize(1);
    model.frames[0].records = {{0, 0, 0, 200, 9}, {0, 0, 0, 0, 0}};  // colour 9, two records
    model.frames[0].quantRecords = {{1, 1, 1, 1, 1}};                // not written: the version says float
    const Bytes bytes = WriteMzwBytes(model);
    // The expected size is 24 header bytes, one 4-byte colour, 12 bytes of texture values (a pair
    // plus the stray float), 4 for vertexCount and two 14-byte float records. So vertexCount sits
    // at offset 40 and the first record at 44.
    ASSERT_EQ(bytes.size(), 24u + 4 + 12 + 4 + 2 * 14);
    EXPECT_EQ(Le64Double(bytes, 4), 7.5);
    EXPECT_EQ(Le32(bytes, 20), 1u);               // texCoordCount counts whole pairs
    EXPECT_EQ(Le32(bytes, 24 + 4 + 8), 0x40400000u);  // the stray 3.0 follows them
    EXPECT_EQ(Le32(bytes, 40), 2u);               // vertexCount
    // Bytes 12 and 13 of the first record are its normal and colour indexes, written as given even
    // though colour 9 has no table entry.
    EXPECT_EQ(bytes[44 + 12], 200);
    EXPECT_EQ(bytes[44 + 13], 9);

    // A quantised version writes the quantised list only, with its triples.
    model.version = std::nan("");
    // A NaN version takes the quantised path: one frame of vertexCount, offset and scale (28
    // bytes), then its single 5-byte record.
    const Bytes quant = WriteMzwBytes(model);
    ASSERT_EQ(quant.size(), 24u + 4 + 12 + 28 + 5);
    EXPECT_EQ(Le32(quant, 40), 1u);
}

// ---- Description reader ------------------------------------------------------

TEST(MzwDescriptionTest, DescribesTheTinyModels) {
    // Reading each tiny description and writing it must give exactly the hand-made bytes.
    EXPECT_EQ(WriteMzwBytes(MustParse(kTinyFloatDescription)), kTinyFloatBytes);
    EXPECT_EQ(WriteMzwBytes(MustParse(kTinyQuantDescription)), kTinyQuantBytes);
}

TEST(MzwDescriptionTest, ReadsColourFormsMarkersAndLayout) {
    // The colour table in order is fan, hex with an upper-case prefix, the decimal form of
    // 0xFFFFFFFF, triangles, strip and rgb. The marker words read as 0xFFFFFFFD, 0xFFFFFFFF and
    // 0xFFFFFFFE.
    const MzwModelData model = MustParse(
        "\t# tabs, CRLF, blank lines and comments are layout\r\n"
        "\r\n"
        "mzw\t2   # a version may be written as an integer\r\n"
        "colour fan\n"
        "colour 0X00ff8000\n"
        "colour 4294967295\n"
        "colour triangles\n"
        "colour strip\n"
        "colour rgb 1 2 3\n"
        "frame\n"
        "strip\n"
        "fan\n"
        "triangles\n"
        "v +1.5 -0 1e-3 255 5\n"
        "v nan inf -inf 0 0\n");
    EXPECT_EQ(model.version, 2.0);
    EXPECT_EQ(model.colours,
              (std::vector<uint32_t>{0xFFFFFFFD, 0x00FF8000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFE, 0x00030201}));
    ASSERT_EQ(model.frames.size(), 1u);
    const std::vector<MzwFloatRecord>& records = model.frames[0].records;
    ASSERT_EQ(records.size(), 5u);
    // Marker lines take the first table entry holding their marker.
    EXPECT_EQ(records[0].colourIndex, 4);
    EXPECT_EQ(records[1].colourIndex, 0);
    EXPECT_EQ(records[2].colourIndex, 2);
    EXPECT_EQ(records[3].x, 1.5f);
    // The reader keeps the sign bit of '-0'.
    EXPECT_TRUE(std::signbit(records[3].y));
    EXPECT_EQ(records[3].z, 1e-3f);
    EXPECT_EQ(records[3].normalIndex, 255);
    EXPECT_EQ(records[3].colourIndex, 5);
    // Fixtures for the loader's bad-float handling.
    EXPECT_TRUE(std::isnan(records[4].x));
    // 'inf' and '-inf' read as the two infinities, and 'nan' as NaN.
    EXPECT_EQ(records[4].y, INFINITY);
    EXPECT_EQ(records[4].z, -INFINITY);
}

TEST(MzwDescriptionTest, MarkerIndexMustFitAByte) {
    std::string text = "mzw 2.0\n";
    for (int i = 0; i < 256; ++i) text += "colour 0\n";
    text += "colour strip\nframe\nstrip\n";
    MzwModelData model;
    std::string error;
    EXPECT_FALSE(ParseMzwDescription(text, model, error));
    EXPECT_EQ(error, "line 260: the first 'colour strip' entry is beyond index 255");
}

TEST(MzwDescriptionTest, MistakesNameTheirLine) {
    // This is the shared tail of every message for a colour word that fits none of the accepted
    // forms.
    const std::string notColour =
        " is not a colour: use 0xBBGGRR, a decimal number, 'rgb R G B', 'strip', 'fan' or 'triangles'";
    const struct {
        const char* text;
        std::string error;
    } cases[] = {
        {"", "line 1: the description is empty: it starts with 'mzw VERSION'"},
        {"# nothing but comments\n\n", "line 1: the description is empty: it starts with 'mzw VERSION'"},
        {"\ncolour 0xFF\nmzw 2.0\n", "line 2: expected 'mzw VERSION' before anything else"},
        {"# head\n\nmzw\n", "line 3: expected 'mzw VERSION'"},
        {"mzw two\n", "line 1: 'two' is not a number"},
        {"mzw 1e999\n", "line 1: '1e999' is out of range for a 64-bit float"},
        {"mzw 2.0\nmzw 2.0\n", "line 2: 'mzw' given twice"},
        {"mzw 2.0\ncolour 0x1G\n", "line 2: '0x1G'" + notColour},
        {"mzw 2.0\ncolour 0x100000000\n", "line 2: '0x100000000'" + notColour},
        {"mzw 2.0\ncolour -1\n", "line 2: '-1'" + notColour},
        {"mzw 2.0\ncolour 0x\n", "line 2: '0x'" + notColour},
        {"mzw 2.0\ncolour rgb 255 256 0\n", "line 2: '256' is not a whole number from 0 to 255"},
        {"mzw 2.0\ncolour rgb 1 2\n", "line 2: expected 'colour VALUE' or 'colour rgb R G B'"},
        {"mzw 2.0\ntexcoord 0.5\n", "line 2: expected 'texcoord U V'"},
        {"mzw 2.0\ntexcoord 0.5 1e40\n", "line 2: '1e40' is out of range for a 32-bit float"},
        {"mzw 2.0\ntexcoord 0,5 1\n", "line 2: '0,5' is not a number"},
        {"mzw 2.0\nframe\ncolour 0xFF\n",
         "line 3: 'colour' after the first frame: colours and texture coordinates come first"},
        {"mzw 2.0\nframe\ntexcoord 0 0\n",
         "line 3: 'texcoord' after the first frame: colours and texture coordinates come first"},
        {"mzw 2.0\nframe offset 0 0 0 scale 1 1 1\n",
         "line 2: expected 'frame' alone: this version stores float records"},
        {"mzw 1.5\nframe\n",
         "line 2: expected 'frame offset X Y Z scale X Y Z': this version stores quantised records"},
        {"mzw 1.5\nframe offset 0 0 0 size 1 1 1\n",
         "line 2: expected 'frame offset X Y Z scale X Y Z': this version stores quantised records"},
        {"mzw 1.5\nframe offset 0 0 0 scale 1 x 1\n", "line 2: 'x' is not a number"},
        {"mzw 2.0\nv 0 0 0 0 0\n", "line 2: 'v' before the first 'frame'"},
        {"mzw 2.0\ncolour strip\nstrip\n", "line 3: 'strip' before the first 'frame'"},
        {"mzw 2.0\nframe\nv 0 0 0 0\n", "line 3: expected 'v X Y Z NORMAL COLOUR'"},
        {"mzw 2.0\nframe\nv 0 0 0 162 -1\n", "line 3: '-1' is not a whole number from 0 to 255"},
        {"mzw 2.0\nframe\nv 0 0 0 1.5 0\n", "line 3: '1.5' is not a whole number from 0 to 255"},
        {"mzw 2.0\nframe\nv 0 0 z 0 0\n", "line 3: 'z' is not a number"},
        {"mzw 2.0\nframe\nq 1 2 3 0 0\n", "line 3: 'q' record in a float model: use 'v X Y Z NORMAL COLOUR'"},
        {"mzw 1.5\nframe offset 0 0 0 scale 1 1 1\nv 0 0 0 0 0\n",
         "line 3: 'v' record in a quantised model: use 'q QX QY QZ NORMAL COLOUR'"},
        {"mzw 1.5\nframe offset 0 0 0 scale 1 1 1\nq 256 0 0 0 0\n",
         "line 3: '256' is not a whole number from 0 to 255"},
        {"mzw 1.5\nframe offset 0 0 0 scale 1 1 1\nq 0 0 0 0\n", "line 3: expected 'q QX QY QZ NORMAL COLOUR'"},
        {"mzw 2.0\ncolour fan\nframe\nstrip\n", "line 4: 'strip' needs a 'colour strip' entry in the colour table"},
        {"mzw 2.0\nframe\ntriangles\n",
         "line 3: 'triangles' needs a 'colour triangles' entry in the colour table"},
        {"mzw 2.0\ncolour strip\nframe\nstrip 3\n", "line 4: expected 'strip' alone"},
        {"mzw 2.0\r\nframe\r\nvertex 0 0 0 0 0\r\n", "line 3: unknown word 'vertex'"},
    };
    for (const auto& c : cases) {
        // Each case starts from the quantised model, and the test requires that a refused
        // description leaves that model exactly as it was.
        MzwModelData model = TinyQuantModel();
        std::string error;
        EXPECT_FALSE(ParseMzwDescription(c.text, model, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_EQ(WriteMzwBytes(model), kTinyQuantBytes) << "a failed read changed the model: " << c.text;
    }
}

// ---- Model check -------------------------------------------------------------

TEST(MzwCheckTest, FindsWhatTheLoaderRefuses) {
    std::string problem;
    // Both tiny models pass, including the float one whose frame 1 has no records.
    EXPECT_TRUE(CheckMzwModel(TinyFloatModel(), problem)) << problem;
    EXPECT_TRUE(CheckMzwModel(TinyQuantModel(), problem)) << problem;

    // Each case spoils the float model in one way and expects exactly this message. Versions must
    // lie from 1.02 to 2.0, and NaN is outside that range too. The texcoords case shows that a
    // frame may not have more records than there are texture pairs.
    const struct {
        const char* name;
        void (*spoil)(MzwModelData&);
        const char* problem;
    } cases[] = {
        {"version below", [](MzwModelData& m) { m.version = 1.01; }, "version 1.01 is outside 1.02 to 2.0"},
        {"version above", [](MzwModelData& m) { m.version = 2.01; }, "version 2.01 is outside 1.02 to 2.0"},
        {"version nan", [](MzwModelData& m) { m.version = std::nan(""); }, "version nan is outside 1.02 to 2.0"},
        {"unpaired", [](MzwModelData& m) { m.texCoords.push_back(0); },
         "the texture coordinates end with an unpaired value"},
        {"no frames", [](MzwModelData& m) { m.frames.clear(); }, "the model has no frames"},
        {"empty frame 0", [](MzwModelData& m) { m.frames[0].records.clear(); }, "frame 0 has no records"},
        {"texcoords", [](MzwModelData& m) { m.frames[1].records.resize(3); },
         "frame 1 has 3 records but there are only 2 texture coordinates"},
        {"colour", [](MzwModelData& m) { m.frames[0].records[1].colourIndex = 2; },
         "frame 0, record 1: colour index 2 is beyond the 2-entry colour table"},
    };
    for (const auto& c : cases) {
        // Every case gets a fresh copy, so each spoil is tested on its own.
        MzwModelData model = TinyFloatModel();
        c.spoil(model);
        EXPECT_FALSE(CheckMzwModel(model, problem)) << c.name;
        EXPECT_EQ(problem, c.problem) << c.name;
    }

    // The quantised records are the ones checked below 2.0.
    MzwModelData quant = TinyQuantModel();
    // Index 1 is past the one-entry table. The message counts records within the frame, here
    // record 0 of frame 1.
    quant.frames[1].quantRecords[0].colourIndex = 1;
    EXPECT_FALSE(CheckMzwModel(quant, problem));
    EXPECT_EQ(problem, "frame 1, record 0: colour index 1 is beyond the 1-entry colour table");
}

// ---- The tool ----------------------------------------------------------------

namespace {

// The tool's path is single-quoted for the shell; the arguments go in as given, already quoted by
// Arg where needed.
CommandRun RunMzwmake(const std::string& arguments) { return RunCommand("'" MZWMAKE_PATH "' " + arguments); }

}  // namespace

class MzwmakeToolTest : public TempDirTest {
protected:
    // Every tool test starts with the float description on disk as tiny.mzwdesc.
    void SetUp() override {
        TempDirTest::SetUp();
        Write("tiny.mzwdesc", kTinyFloatDescription);
    }

    // Opens with truncation, so a second Write of the same name replaces the file.
    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(Path(name), std::ios::binary | std::ios::trunc) << bytes;
    }

    // Single-quotes the temporary path so the shell passes it as one word.
    std::string Arg(const std::string& name) const { return "'" + Path(name).string() + "'"; }

    static std::string AsText(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }
};

// Success prints nothing and writes exactly the float bytes.
TEST_F(MzwmakeToolTest, WritesTheDescribedFile) {
    const CommandRun run = RunMzwmake(Arg("tiny.mzwdesc") + " " + Arg("tiny.mzw"));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(ReadFile(Path("tiny.mzw")), AsText(kTinyFloatBytes));
}

// An existing output is refused with status 1 and left untouched; --force replaces it.
TEST_F(MzwmakeToolTest, OverwritesOnlyWithForce) {
    Write("tiny.mzw", "keep me");
    CommandRun run = RunMzwmake(Arg("tiny.mzwdesc") + " " + Arg("tiny.mzw"));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("exists; --force overwrites it"), std::string::npos) << run.output;
    EXPECT_EQ(ReadFile(Path("tiny.mzw")), "keep me");

    run = RunMzwmake("--force " + Arg("tiny.mzwdesc") + " " + Arg("tiny.mzw"));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(ReadFile(Path("tiny.mzw")), AsText(kTinyFloatBytes));
}

TEST_F(MzwmakeToolTest, ReportsTheLineOfAMistake) {
    Write("bad.mzwdesc", "mzw 2.0\nframe\nv 0 0 0 0 300\n");
    const CommandRun run = RunMzwmake(Arg("bad.mzwdesc") + " " + Arg("bad.mzw"));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("bad.mzwdesc: line 3: '300' is not a whole number from 0 to 255"), std::string::npos)
        << run.output;
    EXPECT_FALSE(std::filesystem::exists(Path("bad.mzw")));
}

TEST_F(MzwmakeToolTest, RefusesAModelTheLoaderWouldRefuseUnlessUnchecked) {
    // The record points at colour 4 of a one-entry table, so the description parses but the model
    // check refuses it. --unchecked skips the check and writes 24 + 4 colour + 8 pair + 4
    // vertexCount + 14 record bytes.
    Write("broken.mzwdesc", "mzw 2.0\ncolour 0xFF\ntexcoord 0 0\nframe\nv 0 0 0 0 4\n");
    CommandRun run = RunMzwmake(Arg("broken.mzwdesc") + " " + Arg("broken.mzw"));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("frame 0, record 0: colour index 4 is beyond the 1-entry colour table"),
              std::string::npos)
        << run.output;
    EXPECT_FALSE(std::filesystem::exists(Path("broken.mzw")));

    run = RunMzwmake("--unchecked " + Arg("broken.mzwdesc") + " " + Arg("broken.mzw"));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(ReadFile(Path("broken.mzw")).size(), 24u + 4 + 8 + 4 + 14);
}

TEST_F(MzwmakeToolTest, HelpAndUsage) {
    // --help exits 0 with the usage line first. No arguments, one argument or an unknown option
    // each exit 2 with usage, and an unreadable description exits 1.
    CommandRun run = RunMzwmake("--help");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output.rfind("Usage: mzwmake [--force] [--unchecked] DESCRIPTION OUTPUT.mzw\n", 0), 0u)
        << run.output;

    for (const std::string& arguments : {std::string(""), Arg("tiny.mzwdesc"), "--fast " + Arg("a") + " " + Arg("b")}) {
        run = RunMzwmake(arguments);
        EXPECT_EQ(run.status, 2) << arguments;
        EXPECT_NE(run.output.find("Usage: mzwmake"), std::string::npos) << arguments;
    }
    run = RunMzwmake(Arg("missing.mzwdesc") + " " + Arg("out.mzw"));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("cannot read"), std::string::npos) << run.output;
}

// ---- The bundled sample --------------------------------------------------------

namespace {

// One triangle corner: its position and its index into the normal table.
struct Corner {
    float x, y, z;
    uint8_t normalIndex;
};
using Triangle = std::array<Corner, 3>;

// The stream's triangles: markers switch between separate triangles, strips
// (alternating order) and fans.
std::vector<Triangle> StreamTriangles(const MzwModelData& model, const MzwFrameData& frame) {
    // k counts the corners held in window, and parity tells a strip which corner to replace next.
    // Each marker record changes the mode and starts a fresh run without adding a corner.
    enum { kSeparate, kStrip, kFan } mode = kSeparate;
    std::vector<Triangle> triangles;
    Triangle window{};
    int k = 0;
    int parity = 0;
    for (const MzwFloatRecord& r : frame.records) {
        // at throws on an index beyond the colour table, so such a record fails the test instead
        // of reading past the table.
        const uint32_t colour = model.colours.at(r.colourIndex);
        // Colours from 0xFFFFFFFD up are markers: 0xFFFFFFFF means separate triangles, 0xFFFFFFFE
        // strips and 0xFFFFFFFD fans.
        if (colour >= 0xFFFFFFFD) {
            mode = colour == 0xFFFFFFFF ? kSeparate : colour == 0xFFFFFFFE ? kStrip : kFan;
            k = 0;
            parity = 0;
            continue;
        }
        window[k++] = {r.x, r.y, r.z, r.normalIndex};
        if (k < 3) continue;
        triangles.push_back(window);
        if (mode == kSeparate) {
            k = 0;
        } else if (mode == kStrip) {
            k = 2;
            window[parity == 0 ? 0 : 1] = window[2];
            parity ^= 1;
        } else {
            k = 2;
            window[1] = window[2];
        }
    }
    return triangles;
}

}  // namespace

class FlagSampleTest : public ::testing::Test {
protected:
    // Parses the flag description once for the whole suite; every test reads the shared flag_.
    static void SetUpTestSuite() {
        std::ifstream in(MZ_FLAG_DESCRIPTION, std::ios::binary);
        ASSERT_TRUE(in) << MZ_FLAG_DESCRIPTION;
        std::stringstream text;
        text << in.rdbuf();
        std::string error;
        ASSERT_TRUE(ParseMzwDescription(text.str(), flag_, error)) << error;
    }

    static MzwModelData flag_;
};

// The suite's shared model, filled by SetUpTestSuite.
MzwModelData FlagSampleTest::flag_;

TEST_F(FlagSampleTest, LoadsAndHasTheExpectedShape) {
    std::string problem;
    EXPECT_TRUE(CheckMzwModel(flag_, problem)) << problem;
    EXPECT_EQ(flag_.version, 2.0);
    ASSERT_EQ(flag_.frames.size(), 32u);
    // Texture coordinates are counted in pairs, and each frame may have at most this many records.
    const size_t texCoordCount = flag_.texCoords.size() / 2;
    const std::vector<MzwFloatRecord>& first = flag_.frames[0].records;
    for (size_t f = 0; f < flag_.frames.size(); ++f) {
        const std::vector<MzwFloatRecord>& records = flag_.frames[f].records;
        // 16 x 10 cloth cells, an 8-sided pole and a knob of two 8-sided cones.
        EXPECT_EQ(StreamTriangles(flag_, flag_.frames[f]).size(), 320u + 16 + 16) << "frame " << f;
        EXPECT_LE(records.size(), texCoordCount) << "frame " << f;
        // Every frame has frame 0's record count, so records can be compared index by index.
        ASSERT_EQ(records.size(), first.size()) << "frame " << f;
        for (size_t i = 0; i < records.size(); ++i) {
            const MzwFloatRecord& r = records[i];
            ASSERT_LT(r.colourIndex, flag_.colours.size()) << "frame " << f << " record " << i;
            // One topology for every frame: markers and colours at the same places.
            EXPECT_EQ(r.colourIndex, first[i].colourIndex) << "frame " << f << " record " << i;
            // Marker records are skipped. Real vertices must index the 162-entry normal table and
            // lie within |x| < 4, 0 ≤ y ≤ 4.3 and |z| < 1.
            if (flag_.colours[r.colourIndex] < 0xFFFFFFFD) {
                EXPECT_LT(r.normalIndex, 162) << "frame " << f << " record " << i;
                EXPECT_TRUE(std::fabs(r.x) < 4 && r.y >= 0 && r.y <= 4.3 && std::fabs(r.z) < 1)
                    << "frame " << f << " record " << i;
            }
        }
    }
    // Every texture value must lie from 0 to 1.
    for (float value : flag_.texCoords) {
        EXPECT_GE(value, 0);
        EXPECT_LE(value, 1);
    }
}

TEST_F(FlagSampleTest, TheClothWaves) {
    ASSERT_EQ(flag_.frames.size(), 32u);
    float largest = 0;  // the largest move of one corner between frames 0 and 16
    const std::vector<MzwFloatRecord>& a = flag_.frames[0].records;
    const std::vector<MzwFloatRecord>& b = flag_.frames[16].records;
    ASSERT_EQ(a.size(), b.size());
    // Frame 16 is half way through the 32 frames; some corner must move more than 0.3 in z between
    // it and frame 0.
    for (size_t i = 0; i < a.size(); ++i) largest = std::max(largest, std::fabs(a[i].z - b[i].z));
    EXPECT_GT(largest, 0.3f);
}

// The triangles wind so that their front is the side their normals point to.
TEST_F(FlagSampleTest, NormalsPointOutOfTheFrontFaces) {
    // The normal table is one 'x y z' line per entry, with blank and '#' lines skipped. It must
    // have 162 entries, the range the record check allows.
    std::ifstream in(MZ_NORMALS_PATH);
    ASSERT_TRUE(in) << "no normal table at " MZ_NORMALS_PATH;
    std::vector<std::array<double, 3>> normals;
    std::string line;
    while (std::getline(in, line)) {
        std::array<double, 3> n{};
        if (line.empty() || line[0] == '#') continue;
        std::istringstream(line) >> n[0] >> n[1] >> n[2];
        normals.push_back(n);
    }
    ASSERT_EQ(normals.size(), 162u);
    for (size_t f = 0; f < flag_.frames.size(); ++f) {
        for (const Triangle& t : StreamTriangles(flag_, flag_.frames[f])) {
            // The face direction is the cross product of the two edges from corner 0. Its dot
            // products with the three corner normals are summed, and the sum must be positive,
            // meaning the normals lean towards the face's front overall.
            const double e1[3] = {t[1].x - t[0].x, t[1].y - t[0].y, t[1].z - t[0].z};
            const double e2[3] = {t[2].x - t[0].x, t[2].y - t[0].y, t[2].z - t[0].z};
            const double face[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                    e1[0] * e2[1] - e1[1] * e2[0]};
            double agreement = 0;
            for (const Corner& c : t) {
                for (int axis = 0; axis < 3; ++axis) agreement += face[axis] * normals[c.normalIndex][axis];
            }
            EXPECT_GT(agreement, 0) << "frame " << f << " triangle at " << t[0].x << " " << t[0].y << " " << t[0].z;
        }
    }
}
