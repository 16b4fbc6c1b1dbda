/*
 * Tests the export that turns a binary MZW model into tab-separated MZA text. Each test builds
 * model data in memory with TriangleModel, writes it with WriteMzwBytes into a temporary folder,
 * and runs RunExport with settings shaped as the form leaves them. It then compares the target
 * text byte for byte or line by line. ExportTest keeps the settings between calls, so tests can
 * read back what RunExport stored in them, and a static list collects the progress texts. The last
 * two tests use the model store: slot 0 holds what the export read, and slot 1 holds the MZA text
 * read back.
 */
#include "app/export_pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/gfx3d/model_store.h"
#include "runtime/host/runtime_host.h"
#include "support/temp_dir.h"
#include "tools/mzwmake/mzw_writer.h"

namespace {

constexpr uint8_t kNormalUp = 5;    // (0, 0, 1) in the normal table
constexpr uint8_t kNormalY = 32;    // (0, 1, 0)
constexpr uint32_t kWhite = 0x00FFFFFF;

// One triangle corner as the tests write it: position, texture coordinate and a normal index. The
// normal defaults to kNormalUp, so most initialisers give only five numbers.
struct Corner {
    float x, y, z;
    float u, v;
    uint8_t normal = kNormalUp;
};

// A float-format model of separate triangles: every frame lists the same
// number of corners; texture coordinates come from frame 0's corners.
MzwModelData TriangleModel(const std::vector<std::vector<Corner>>& frames) {
    MzwModelData model;
    model.version = 2.0;
    model.colours = {kWhite};
    // Only frame 0's u and v are taken, interleaved as u then v, so later frames' texture fields
    // are ignored. frames[0] is read unconditionally, so at least one frame must be given.
    for (const Corner& c : frames[0]) {
        model.texCoords.push_back(c.u);
        model.texCoords.push_back(c.v);
    }
    for (const auto& corners : frames) {
        MzwFrameData frame;
        // Each record holds x, y, z, the normal index and a trailing 0, in corner order, so every
        // three records make one face.
        for (const Corner& c : corners) frame.records.push_back({c.x, c.y, c.z, c.normal, 0});
        model.frames.push_back(frame);
    }
    return model;
}

// A right triangle in the z = 0 plane whose texture coordinates equal its x and y; every corner
// uses the up normal.
MzwModelData OneTriangle() {
    return TriangleModel({{{0, 0, 0, 0, 0}, {1, 0, 0, 1, 0}, {0, 1, 0, 0, 1}}});
}

}  // namespace

// Fixture that writes models into the test's temporary folder and exports them, keeping the
// settings and progress texts for later checks.
class ExportTest : public TempDirTest {
protected:
    // Serialises the model with the MZW writer and writes the bytes unchanged, returning the path
    // as text for a BasicString.
    std::string WriteModel(const MzwModelData& model, const std::string& name = "model.mzw") {
        const std::vector<uint8_t> bytes = WriteMzwBytes(model);
        // The stream is a temporary, so it is closed and flushed before the path is returned and
        // read.
        std::ofstream(Path(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                          static_cast<std::streamsize>(bytes.size()));
        return Path(name).string();
    }

    // Exports and returns the target's text; settings as the form would leave them.
    std::string Export(const MzwModelData& model, const char* shrink = "", double scale = 0, double frames = 0) {
        // Empty shrink text with zero scale and frames match an untouched form. The byte-for-byte
        // test shows that the export then treats scale 0 as 1 and stores "No shrink function" back
        // into the settings.
        settings_.source = BasicString(WriteModel(model).c_str());
        settings_.target = BasicString(Path("out.mza").c_str());
        settings_.shrink = BasicString(shrink);
        settings_.scale = scale;
        settings_.frames = frames;
        // Cleared here, so progress_ holds only this export's messages.
        progress_.clear();
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions
        // returning void. A failed export is recorded and the target is still read.
        EXPECT_EQ(RunExport(settings_, RecordProgress), ExportResult::Done);
        return ReadFile(Path("out.mza"));
    }

    // Keeps only the text, copied by its length, and ignores the two numbers. As a static member
    // it needs no object and writes to the static progress_.
    static void RecordProgress(TextView text, double, double) { progress_.emplace_back(text.text, text.length); }

    // The lines of the text, each of which must end in "\r\n".
    static std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> lines;
        size_t start = 0;
        // Each pass takes the text up to the next CR LF and moves start past those two bytes. For
        // example, "a\r\n\r\n" gives "a" and then "", and start ends at 5, the text's size.
        for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
            lines.push_back(text.substr(start, end - start));
        }
        // A final piece without CR LF is never returned; this check reports it instead.
        EXPECT_EQ(start, text.size()) << "text after the last line end";
        return lines;
    }

    // Kept between calls so tests can inspect what RunExport changed in it, and so a later
    // RunExport can reuse it.
    ExportSettings settings_;
    // Shared by every ExportTest and cleared only by Export.
    static inline std::vector<std::string> progress_;
};

TEST_F(ExportTest, OneTriangleComesOutByteForByte) {
    const std::string expected =
        "MZWA 1.1 #MZA-FILE ver. 1.1\r\n"
        "#This is an automatically generated File! No shrink function was used. Scale factor was x1.\r\n"
        "#If you're having problems reading the values, due to inadequate spacing, try shrink, shrinkv (for "
        "vertexes only) or shrinkn (for normals only).\r\n"
        "\r\n"
        "3 #TexCount\r\n"
        "0\t-0\r\n"
        "1\t-0\r\n"
        "0\t-1\r\n"
        "\r\n"
        "1 #FaceCount\r\n"
        "255\t255\t255\r\n"
        "3 \t0\t0\t1\t1\t2\t2\r\n"
        "\r\n"
        "1 #FrameCount\r\n"
        "\r\n"
        "3 #PointCount of Frame 0\r\n"
        "0\t0\t0\t\t0\t0\t1\r\n"
        "1\t0\t0\t\t0\t0\t1\r\n"
        "0\t1\t0\t\t0\t0\t1\r\n";
    // Texture v is written negated, so 1 becomes -1 and 0 becomes -0. Each face gets a colour line
    // and then the corner count followed by point and texture index pairs. Each point line is x,
    // y, z, an empty column, and then the normal.
    EXPECT_EQ(Export(OneTriangle()), expected);
    EXPECT_STREQ(settings_.shrink.text, "No shrink function");
    EXPECT_EQ(settings_.scale, 1);
    // One progress message per frame, counted from 1.
    EXPECT_EQ(progress_, std::vector<std::string>{"Processing Frame 1/1"});
}

TEST_F(ExportTest, ShrinkFunctionsCutTowardZeroWhereTheyApply) {
    // The first corner is (0.129, -0.129, 0) with the Y normal, so the printed vertex and normal
    // show which of the two a shrink function cut.
    const MzwModelData model = TriangleModel(
        {{{0.129f, -0.129f, 0, 0, 0, kNormalY}, {1, 0, 0, 1, 0, kNormalY}, {0, 1, 0, 0, 1, kNormalY}}});
    // shrink cuts both, as the 0.001 row shows: the normal 0.001 becomes 0. shrinkv cuts only
    // vertices, and shrinkn leaves vertices printed with ten significant digits of the float
    // 0.129f. At scale 0.5 the small vertex switches to exponent form and the normal is scaled to
    // 0.5.
    const struct {
        const char* shrink;
        double scale;
        const char* firstPoint;
    } cases[] = {
        {"shrink", 1, "0.12\t-0.12\t0\t\t0\t1\t0"},
        {"shrinkv", 1, "0.12\t-0.12\t0\t\t0\t1\t0"},
        {"shrinkn", 1, "0.1289999932\t-0.1289999932\t0\t\t0\t1\t0"},
        {"", 1, "0.1289999932\t-0.1289999932\t0\t\t0\t1\t0"},
        {"shrinkn", 0.5, "6.44999966e-002\t-6.44999966e-002\t0\t\t0\t0.5\t0"},
        {"shrink", 0.001, "0\t0\t0\t\t0\t0\t0"},
        {"", 0.5, "6.44999966e-002\t-6.44999966e-002\t0\t\t0\t0.5\t0"},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> lines = Lines(Export(model, c.shrink, c.scale));
        // The line after the frame 0 header is the first corner, because identical corners share
        // one line in order of first appearance.
        const auto frame = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("#PointCount of Frame 0") != std::string::npos;
        });
        ASSERT_NE(frame, lines.end());
        // Together with the previous assert, this stops the case before frame[1] is read past the
        // end.
        ASSERT_NE(frame + 1, lines.end());
        EXPECT_EQ(frame[1], c.firstPoint) << c.shrink << " at scale " << c.scale;
    }
}

TEST_F(ExportTest, CutUsesExtendedPrecisionAndFallsBackToScaledBeyond32Bits) {
    // 0.015 x 2 x 100 is 2.99999999999999988898 in extended precision, 3 in double.
    EXPECT_EQ(CutValue(0.015, 2.0), 0.02);
    // The product of the two arguments times 100 is cut toward zero and divided back. Here 12.9
    // becomes 12, which gives 0.12.
    EXPECT_EQ(CutValue(1, 0.129), 0.12);
    EXPECT_EQ(CutValue(1, -0.129), -0.12);
    EXPECT_EQ(CutValue(1, 21474836.475), 21474836.47);  // 2147483647.5 still fits
    // 21474836.48 x 100 does not fit a 32-bit integer: written as scaled, not as -21474836.48.
    EXPECT_EQ(CutValue(1, 21474836.48), 21474836.48);
    // The product is far outside 32 bits, so the scaled value -3e9 comes back unchanged.
    EXPECT_EQ(CutValue(-1, 3e9), -3e9);
}

TEST_F(ExportTest, HeadNamesScaleAndShrinkAndOmitsTheHintWithAShrinkFunction) {
    // With a shrink function the header names it and the third hint line is dropped, so a blank
    // line follows directly.
    const std::vector<std::string> lines = Lines(Export(OneTriangle(), "shrinkv", 0.001));
    // The scale is printed in the same exponent style as small coordinates, here 1.e-003.
    EXPECT_EQ(lines[1], "#This is an automatically generated File! shrinkv was used. Scale factor was x1.e-003.");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], "3 #TexCount");
}

TEST_F(ExportTest, CornersThatPrintAlikeShareOnePointLine) {
    // Two triangles sharing an edge: four distinct points, the face references
    // of the shared corners pointing at the same lines.
    const MzwModelData model = TriangleModel({{{0, 0, 0, 0, 0},
                                               {1, 0, 0, 1, 0},
                                               {0, 1, 0, 0, 1},
                                               {1, 0, 0, 1, 0},
                                               {1, 1, 0, 1, 1},
                                               {0, 1, 0, 0, 0.25f}}});
    const std::vector<std::string> lines = Lines(Export(model));
    // Texture pairs are shared too: (1,0) occurs twice but is listed once. The point (0,1,0) keeps
    // two pairs, (0,1) and (0,0.25), which gives five in all.
    EXPECT_EQ(lines[4], "5 #TexCount");
    EXPECT_EQ(lines[9], "0\t-0.25");
    EXPECT_EQ(lines[11], "2 #FaceCount");
    EXPECT_EQ(lines[13], "3 \t0\t0\t1\t1\t2\t2");
    // Second face: point 1 with texture 1, point 3 with texture 3, and point 2 with texture 4.
    EXPECT_EQ(lines[15], "3 \t1\t1\t3\t3\t2\t4");
    EXPECT_EQ(lines[19], "4 #PointCount of Frame 0");
    // 24 lines: three header lines, blank, count and five texture lines, blank, count and two
    // faces of two lines each, blank, frame count, blank, and point count with four points.
    EXPECT_EQ(lines.size(), 24u);
}

TEST_F(ExportTest, FramesBeyondTheModelsLastAreSinglePointsOfZeros) {
    const MzwModelData model =
        TriangleModel({{{0, 0, 0, 0, 0}, {1, 0, 0, 1, 0}, {0, 1, 0, 0, 1}},
                       {{0, 0, 2, 0, 0}, {1, 0, 2, 1, 0}, {0, 1, 2, 0, 1}}});
    // Three frames are asked of a two-frame model, and progress still counts the padded frame.
    const std::vector<std::string> lines = Lines(Export(model, "", 0, 3));
    EXPECT_EQ(progress_.back(), "Processing Frame 3/3");
    // The last fifteen lines cover the frame count and all three frames; the extra frame is one
    // point whose normal is zero as well.
    const std::vector<std::string> tail(lines.end() - 15, lines.end());
    const std::vector<std::string> expected = {
        "", "3 #FrameCount",
        "", "3 #PointCount of Frame 0", "0\t0\t0\t\t0\t0\t1", "1\t0\t0\t\t0\t0\t1", "0\t1\t0\t\t0\t0\t1",
        "", "3 #PointCount of Frame 1", "0\t0\t2\t\t0\t0\t1", "1\t0\t2\t\t0\t0\t1", "0\t1\t2\t\t0\t0\t1",
        "", "1 #PointCount of Frame 2", "0\t0\t0\t\t0\t0\t0"};
    EXPECT_EQ(tail, expected);
}

TEST_F(ExportTest, AModelWithoutFacesKeepsTheShrinkTextAsItWas) {
    // Two records in frame 0: a model, but not a single triangle.
    MzwModelData model = TriangleModel({{{0, 0, 0, 0, 0}, {1, 0, 0, 1, 0}}});
    const std::vector<std::string> lines = Lines(Export(model));
    // The empty shrink text is printed as it stood, leaving two spaces before "was used", and no
    // hint lines follow.
    const std::vector<std::string> expected = {
        "MZWA 1.1 #MZA-FILE ver. 1.1",
        "#This is an automatically generated File!  was used. Scale factor was x1.",
        "", "0 #TexCount", "", "0 #FaceCount", "", "1 #FrameCount", "", "0 #PointCount of Frame 0"};
    EXPECT_EQ(lines, expected);
}

TEST_F(ExportTest, ASourceThatIsNoModelWritesNothing) {
    // First a good export, so that model 0 holds a model an unreadable source must not reuse.
    Export(OneTriangle());
    // Plain text, not MZW data.
    std::ofstream(Path("junk.mzw")) << "not a model at all";
    settings_.source = BasicString(Path("junk.mzw").c_str());
    settings_.target = BasicString(Path("junk.mza").c_str());
    // Called without a progress callback.
    EXPECT_EQ(RunExport(settings_), ExportResult::CannotRead);
    // A read failure creates no target at all.
    EXPECT_FALSE(std::filesystem::exists(Path("junk.mza")));
}

TEST_F(ExportTest, TheBundledSampleReadsBackAsTheSameModel) {
    // MZ_SAMPLE_MODEL is a macro giving the bundled sample's path.
    settings_.source = BasicString(MZ_SAMPLE_MODEL);
    settings_.target = BasicString(Path("flag.mza").c_str());
    settings_.frames = 32;
    ASSERT_EQ(RunExport(settings_), ExportResult::Done);

    // Model 0 holds the sample; model 1 the MZA text read back by the loader.
    ASSERT_TRUE(ModelStoreLoad(settings_.target, 1));
    const int32_t faces = ModelFaceCount(0);
    ASSERT_GT(faces, 100);
    ASSERT_EQ(ModelFaceCount(1), faces);
    BasicArray<double> original;
    BasicArray<double> readBack;
    // Frames 0, 7, 14, 21 and 28 are compared.
    for (int32_t frame = 0; frame < 32; frame += 7) {
        for (int32_t face = 0; face < faces; ++face) {
            ModelGetFace(0, frame, face, original);
            ModelGetFace(1, frame, face, readBack);
            for (int32_t c = 0; c < 3; ++c) {
                // Ten digits carry every single float exactly; the text model is white.
                for (int32_t k : {0, 1, 2, 3, 4, 6, 7, 8}) {
                    ASSERT_EQ(ArrayElement(readBack, c, k), ArrayElement(original, c, k))
                        << "frame " << frame << " face " << face << " corner " << c << " column " << k;
                }
            }
        }
    }
    // Empties slot 1 so no later test sees the read-back model.
    ModelStoreEmpty(1);
}
