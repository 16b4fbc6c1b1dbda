#include "runtime/gfx3d/text_model_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <list>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/files/memory_file.h"
#include "support/memory_block.h"
#include "support/temp_dir.h"

namespace {

// The converter's output for one triangle in one frame, followed by a second
// frame (lines end in "\r\n", fields are separated by tabs).
const char kConverterFile[] =
    "MZWA 1.1 #MZA-FILE ver. 1.1\r\n"
    "#This is an automatically generated File! No shrink function was used. Scale factor was x1.\r\n"
    "#If you're having problems reading the values, due to inadequate spacing, try shrink, shrinkv "
    "(for vertexes only) or shrinkn (for normals only).\r\n"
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
    "2 #FrameCount\r\n"
    "\r\n"
    "3 #PointCount of Frame 0\r\n"
    "0\t0\t0\t\t0\t0\t1\r\n"
    "1\t0\t0\t\t0\t0\t1\r\n"
    "0\t1\t0\t\t0\t0\t1\r\n"
    "\r\n"
    "3 #PointCount of Frame 1\r\n"
    "5.e-002\t0\t-0\t\t0\t0\t1\r\n"
    "1\t1.5e-007\t0\t\t0\t-1\t0\r\n"
    "0\t1\t12345.678\t\t0.5\t0\t-0.5\r\n";

// The model in one line of text: every number with its sign (-0 shows), so
// that two reads compare as text.
std::string Dump(const TextModel& model) {
    std::ostringstream out;
    out.precision(9);
    auto number = [&](float v) { out << v << " "; };  // negative zero prints as -0
    out << "T" << model.coordinates.count << ": ";
    for (const TextCoord& c : model.coordinates) {
        number(c.u);
        number(c.v);
    }
    out << "F" << model.faces.count << ": ";
    for (const TextFace& f : model.faces) {
        out << f.red << "," << f.green << "," << f.blue << " n" << f.pointIndices.count << "/"
            << f.coordIndices.count << ":";
        for (int32_t i = 0; i < f.pointIndices.count; ++i) {
            out << " " << f.pointIndices[i] << "/" << f.coordIndices[i];
        }
        out << "; ";
    }
    out << "N" << model.frames.count << ":";
    for (const TextFrame& frame : model.frames) {
        out << " P" << frame.points.count << ": ";
        for (const TextPoint& p : frame.points) {
            for (float v : {p.x, p.y, p.z, p.nx, p.ny, p.nz}) number(v);
        }
    }
    return out.str();
}

}  // namespace

class TextModelReaderTest : public TempDirTest {
protected:
    // Writes the text to a disk file and reads it from there.
    bool ReadFromDisk(const std::string& text, TextModel& model) {
        const std::filesystem::path path = Path("model.mza");
        {
            std::ofstream out(path, std::ios::binary);
            out << text;
        }
        return ReadTextModel(model, path.c_str());
    }

    // Reads the text as a registered memory block, exactly its bytes.
    bool ReadFromMemory(const std::string& text, TextModel& model) {
        return ReadTextModel(model, blocks_.emplace_back(text).Name());
    }

    // Reads the text from disk and from memory, expects the same result from
    // both, and returns it ("refused" when the reader returns false).
    std::string Read(const std::string& text) {
        TextModel fromDisk;
        TextModel fromMemory;
        const bool diskRead = ReadFromDisk(text, fromDisk);
        const bool memoryRead = ReadFromMemory(text, fromMemory);
        const std::string disk = diskRead ? Dump(fromDisk) : "refused";
        EXPECT_EQ(disk, memoryRead ? Dump(fromMemory) : "refused") << text.substr(0, 200);
        return disk;
    }

    std::list<RegisteredBlock> blocks_;  // a list: the blocks never move
};

TEST_F(TextModelReaderTest, ReadsTheConvertersOutput) {
    TextModel model;
    ASSERT_TRUE(ReadFromDisk(kConverterFile, model));
    ASSERT_EQ(model.coordinates.count, 3);
    EXPECT_EQ(model.coordinates[1].u, 1.0f);
    EXPECT_TRUE(std::signbit(model.coordinates[1].v));  // '-0' is negative zero
    EXPECT_EQ(model.coordinates[1].v, 0.0f);
    EXPECT_EQ(model.coordinates[2].v, -1.0f);
    ASSERT_EQ(model.faces.count, 1);
    const TextFace& face = model.faces[0];
    EXPECT_EQ(face.red, 255);
    EXPECT_EQ(face.green, 255);
    EXPECT_EQ(face.blue, 255);
    ASSERT_EQ(face.pointIndices.count, 3);
    ASSERT_EQ(face.coordIndices.count, 3);
    EXPECT_EQ(face.pointIndices.capacity, 4);  // room for a triangle, not 512 corners
    for (int32_t c = 0; c < 3; ++c) {
        EXPECT_EQ(face.pointIndices[c], c);
        EXPECT_EQ(face.coordIndices[c], c);
    }
    ASSERT_EQ(model.frames.count, 2);
    ASSERT_EQ(model.frames[0].points.count, 3);
    const TextPoint& p = model.frames[0].points[1];
    EXPECT_EQ(p.x, 1.0f);
    EXPECT_EQ(p.nz, 1.0f);
    ASSERT_EQ(model.frames[1].points.count, 3);
    EXPECT_EQ(model.frames[1].points[0].x, 0.05f);  // '5.e-002'
    EXPECT_TRUE(std::signbit(model.frames[1].points[0].z));
    EXPECT_EQ(model.frames[1].points[1].y, 1.5e-7f);
    EXPECT_EQ(model.frames[1].points[1].ny, -1.0f);
    EXPECT_EQ(model.frames[1].points[2].z, 12345.678f);
    EXPECT_EQ(model.frames[1].points[2].nz, -0.5f);

    // The same bytes from a registered memory block read the same.
    TextModel fromMemory;
    ASSERT_TRUE(ReadFromMemory(kConverterFile, fromMemory));
    EXPECT_EQ(Dump(fromMemory), Dump(model));
}

TEST_F(TextModelReaderTest, VersionDecidesAcceptanceAndNormals) {
    struct Case {
        const char* text;
        const char* model;
    };
    const Case cases[] = {
        {"MZWA 1.1 0 0 1 1 1 2 3 4 5 6", "T0: F0: N1: P1: 1 2 3 4 5 6 "},
        // Below 1.1 a point has three numbers; its normal stays zero.
        {"MZWA 1.0 0 0 1 2 1 2 3 4 5 6", "T0: F0: N1: P2: 1 2 3 0 0 0 4 5 6 0 0 0 "},
        {"MZWA -7 0 0 1 1 1 2 3 4 5 6", "T0: F0: N1: P1: 1 2 3 0 0 0 "},
        {"MZWA 1.099999 0 0 1 1 1 2 3", "T0: F0: N1: P1: 1 2 3 0 0 0 "},
        // Compared as single floats: this is 1.1 as a float, though above it as a double.
        {"MZWA 1.10000001 0 0 1 1 1 2 3 4 5 6", "T0: F0: N1: P1: 1 2 3 4 5 6 "},
        {"MZWA 1.1000002 0 0 0", "refused"},
        {"MZWA 1.2", "refused"},
        {"MZWA 1e39", "refused"},
        {"mzwa 1.1", "refused"},
        {"MZWAX 1.1", "refused"},
        {"MZW 1.1", "refused"},
        {"", "refused"},
        {"   \r\n", "refused"},
        // The magic may follow comments and blanks; the version may be missing.
        {"#head\n\t MZWA#c\n1.1 0", "T0: F0: N0:"},
        {"MZWA", "T0: F0: N0:"},
    };
    for (const Case& c : cases) EXPECT_EQ(Read(c.text), c.model) << c.text;
}

TEST_F(TextModelReaderTest, SeparatorsAndCommentsCarryNoMeaning) {
    const std::string reference = Read(kConverterFile);
    std::string tabs;
    std::string mixed;
    std::istringstream in(kConverterFile);
    std::vector<std::string> tokens;
    // The converter file's numbers without its comments.
    for (std::string line; std::getline(in, line);) {
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        for (std::string word; words >> word;) tokens.push_back(word);
    }
    const char* separators[] = {" ", "\t", "\r\n", "\n", " \t\r\n ", "#x\n", "  # a comment\r\n\t", "\n#\n"};
    for (size_t i = 0; i < tokens.size(); ++i) {
        tabs += tokens[i] + "\t";
        mixed += tokens[i] + separators[i % (sizeof separators / sizeof *separators)];
    }
    EXPECT_EQ(Read(tabs), reference);
    EXPECT_EQ(Read(mixed), reference);
    EXPECT_EQ(Read("#only a comment\n" + mixed + "#trailing comment without line end"), reference);
    // A '#' ends the token before it: '1.1#note' is 1.1 and a comment.
    EXPECT_EQ(Read("MZWA 1.1#note\n1#n\n2#\n3"), "T1: 2 3 F0: N0:");
}

TEST_F(TextModelReaderTest, CountsAndIndicesAreTruncatedTowardZero) {
    EXPECT_EQ(Read("MZWA 1.1 3.9 1 2 3 4 5 6 0 0"), "T3: 1 2 3 4 5 6 F0: N0:");
    EXPECT_EQ(Read("MZWA 1.1 0 1 255.9 -1.5 256 2 4.7 -0.5 1e3 2 0"),
              "T0: F1: 255,-1,256 n2/2: 4/0 1000/2; N0:");
    EXPECT_EQ(Read("MZWA 1.1 -5 -1 -2 1 2 3"), "T0: F0: N0:");  // negative counts are empty lists
    EXPECT_EQ(Read("MZWA 1.1 0.99 0.5 1.9 1 2 3 0"), "T0: F0: N1: P1: 2 3 0 0 0 0 ");
    // Beyond the integer range a count is held to it (the truncation's own
    // cases are with the values).
    EXPECT_EQ(Read("MZWA 1.1 0 1 -1e30 1 2 1 1e30 0 0"), "T0: F1: -2147483648,1,2 n1/1: 2147483647/0; N0:");
}

TEST_F(TextModelReaderTest, TruncatedFilesKeepWhatTheyHold) {
    struct Case {
        const char* text;
        const char* model;
    };
    const Case cases[] = {
        {"MZWA 1.1 2 0.5", "T1: 0.5 0 F0: N0:"},
        {"MZWA 1.1 2 0.5 0.25 0.75", "T2: 0.5 0.25 0.75 0 F0: N0:"},
        {"MZWA 1.1 0 1 255 255", "T0: F1: 255,255,0 n0/0:; N0:"},
        {"MZWA 1.1 0 1 1 2 3 3 0 0 1", "T0: F1: 1,2,3 n2/2: 0/0 1/0; N0:"},
        {"MZWA 1.1 0 0 2 3 1 2 3 4", "T0: F0: N1: P1: 1 2 3 4 0 0 "},
        {"MZWA 1.1 0 0 2", "T0: F0: N0:"},
    };
    for (const Case& c : cases) EXPECT_EQ(Read(c.text), c.model) << c.text;

    // Every prefix of the converter's file reads without harm, the same from disk and memory.
    const std::string full = kConverterFile;
    for (size_t length = 0; length <= full.size(); length += 7) Read(full.substr(0, length));
}

TEST_F(TextModelReaderTest, HugeCountsEndWithTheFile) {
    EXPECT_EQ(Read("MZWA 1.1 1000000000 1 2 3"), "T2: 1 2 3 0 F0: N0:");
    EXPECT_EQ(Read("MZWA 1.1 0 2e9 9 8 7 2e9 1 2"), "T0: F1: 9,8,7 n1/1: 1/2; N0:");
    EXPECT_EQ(Read("MZWA 1.1 0 0 1e30 1e30 1 2 3 4 5 6 # no more"), "T0: F0: N1: P1: 1 2 3 4 5 6 ");
    EXPECT_EQ(Read("MZWA 1.1 0 0 3e9 0 0 0 #"), "T0: F0: N3: P0:  P0:  P0: ");
}

TEST_F(TextModelReaderTest, LongTokensKeepTheir1023FirstCharacters) {
    const std::string zeros(1023, '0');
    // The characters beyond the 1023rd are dropped, not read as a token of their own.
    EXPECT_EQ(Read("MZWA 1.1 1 " + zeros + "7 5"), "T1: 0 5 F0: N0:");
    EXPECT_EQ(Read("MZWA 1.1 1 " + zeros + std::string(5000, '9') + " 5"), "T1: 0 5 F0: N0:");
    // 1023 characters end in "e", an exponent without digits; 1024 would read 1e5.
    EXPECT_EQ(Read("MZWA 1.1 1 1." + std::string(1020, '0') + "e5 2"), "T1: 1 2 F0: N0:");
    EXPECT_EQ(Read("MZWA 1.1 1 1." + std::string(1019, '0') + "e5 2"), "T1: 100000 2 F0: N0:");
    EXPECT_EQ(Read("MZWA" + std::string(2000, 'A') + " 1.1"), "refused");
}

TEST_F(TextModelReaderTest, LongCommentsAreSkippedFor512BytesOnDiskAnd511InMemory) {
    // A line feed at the 512th byte after '#' ends the comment either way (in
    // memory the line feed is left over and separates like any blank).
    EXPECT_EQ(Read("MZWA 1.1 1 #" + std::string(511, 'x') + "\n4 5"), "T1: 4 5 F0: N0:");
    // Beyond the examined bytes the comment's rest reads as tokens.
    EXPECT_EQ(Read("MZWA 1.1 #" + std::string(511, 'x') + " 1 4 5\n"), "T1: 4 5 F0: N0:");

    // The 512th byte is examined on disk only.
    const std::string text = "MZWA 1.1 #" + std::string(511, 'x') + "3 4 5\n";
    TextModel model;
    ASSERT_TRUE(ReadFromDisk(text, model));
    EXPECT_EQ(Dump(model), "T1: 5 0 F0: N0:");  // count 4, one entry before the end
    ASSERT_TRUE(ReadFromMemory(text, model));
    EXPECT_EQ(Dump(model), "T1: 4 5 F0: N0:");  // count 3
}

TEST_F(TextModelReaderTest, ReadTokenStopsAfterTheSeparator) {
    const std::string text = "  12.5#c\n -3\tx 1e400 -1e400\r\n7";
    const RegisteredBlock block(text);
    FileSource source;
    ASSERT_TRUE(FileSourceOpen(source, block.Name()));
    EXPECT_EQ(ReadToken(source), 12.5f);
    EXPECT_EQ(source.position, 9);  // after the comment's line feed
    EXPECT_EQ(ReadToken(source), -3.0f);
    EXPECT_EQ(source.position, 13);  // just after the tab
    EXPECT_EQ(ReadToken(source), 0.0f);  // not a number
    EXPECT_EQ(ReadToken(source), std::numeric_limits<float>::infinity());
    EXPECT_EQ(ReadToken(source), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(ReadToken(source), 7.0f);
    EXPECT_EQ(ReadToken(source), 0.0f);  // the end
    EXPECT_EQ(source.position, static_cast<int32_t>(text.size()));
    FileSourceClose(source);
}

TEST_F(TextModelReaderTest, FailedReadsLeaveAnEmptyModel) {
    TextModel model;
    ASSERT_TRUE(ReadFromDisk(kConverterFile, model));
    EXPECT_FALSE(ReadTextModel(model, Path("missing.mza").c_str()));
    EXPECT_EQ(Dump(model), "T0: F0: N0:");
    ASSERT_TRUE(ReadFromDisk(kConverterFile, model));
    EXPECT_FALSE(ReadFromDisk("MZWA 2", model));
    EXPECT_EQ(Dump(model), "T0: F0: N0:");
    // A MemoryFile name of a block nobody registered is not read.
    static const char kBlock[] = "MZWA 1.1 1 2 3";
    EXPECT_FALSE(ReadTextModel(model, MemoryFileName(kBlock, sizeof kBlock - 1)));
}

TEST_F(TextModelReaderTest, ListsGrowBeyondTheirFirstCapacity) {
    std::string text = "MZWA 1.1 0 1 1 2 3 600";
    for (int i = 0; i < 600; ++i) text += " " + std::to_string(i) + " " + std::to_string(599 - i);
    text += " 1 700";
    for (int i = 0; i < 700; ++i) text += " " + std::to_string(i) + " 0 0 0 0 1";
    TextModel model;
    ASSERT_TRUE(ReadFromDisk(text, model));
    ASSERT_EQ(model.faces.count, 1);
    ASSERT_EQ(model.faces[0].pointIndices.count, 600);
    EXPECT_EQ(model.faces[0].pointIndices.capacity, 600);  // grows in steps of 8
    EXPECT_EQ(model.faces[0].pointIndices[599], 599);
    EXPECT_EQ(model.faces[0].coordIndices[599], 0);
    ASSERT_EQ(model.frames.count, 1);
    ASSERT_EQ(model.frames[0].points.count, 700);
    EXPECT_EQ(model.frames[0].points.capacity, 768);
    EXPECT_EQ(model.frames[0].points[699].x, 699.0f);
    EXPECT_EQ(model.frames[0].points[699].nz, 1.0f);
}
