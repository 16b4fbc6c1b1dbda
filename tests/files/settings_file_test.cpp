#include "runtime/files/settings_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "runtime/host/program_end.h"
#include "support/memory_block.h"
#include "support/temp_dir.h"

namespace {

std::string Bytes(const BasicString& s) { return std::string(s.text, static_cast<size_t>(s.length)); }

TextView View(const std::string& s) { return TextView(s.data(), static_cast<int32_t>(s.size())); }

// The whole document in one line: "[name]key=value,key=value|[name]...|".
std::string Dump(const SettingsDocument& document) {
    std::string out;
    for (const SettingsSection& section : document.sections) {
        out += "[" + Bytes(section.name) + "]";
        for (size_t i = 0; i < section.pairs.size(); ++i) {
            if (i > 0) out += ",";
            out += Bytes(section.pairs[i].key) + "=" + Bytes(section.pairs[i].value);
        }
        out += "|";
    }
    return out;
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

}  // namespace

// Each test starts with a clean process-wide document and ends by writing it
// back and destroying it, as the program end does.
class SettingsFileTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        SettingsWriteBackAtEnd();
    }
    void TearDown() override {
        SettingsWriteBackAtEnd();
        TempDirTest::TearDown();
    }

    std::string Load(const std::string& bytes) {
        WriteFile(Path("in.ini"), bytes);
        SettingsDocument document;
        SettingsLoad(document, Path("in.ini").c_str());
        EXPECT_FALSE(document.dirty);
        return Dump(document);
    }

    // Opens a file of these bytes as the process-wide document.
    std::string Open(const std::string& bytes) {
        const std::string path = Path("doc.ini").string();
        WriteFile(path, bytes);
        SettingsOpen(View(path));
        return path;
    }
};

TEST_F(SettingsFileTest, ReadsSectionsAndPairs) {
    struct Case {
        const char* file;
        const char* document;
    };
    const Case cases[] = {
        // Pairs before any header belong to the section with the empty name.
        {"a=1\r\n[s]\r\nb=2\r\n", "[]a=1|[s]b=2|"},
        // A header that follows no pairs makes no section.
        {"[a]\n[b]\nk=v\n", "[b]k=v|"},
        {"[a]\n\n; note\n[b]\nk=v\n", "[b]k=v|"},
        // Names end at a blank or '=', and a closing ']' right there is cut.
        {"[sec tion]\nk=v\n", "[sec]k=v|"},
        {"[ name ]\nk=v\n", "[name]k=v|"},
        {"[a=b]\nk=v\n", "[a]k=v|"},
        {"[open\nk=v\n", "[open]k=v|"},
        {"[a][b]\nk=v\n", "[a][b]k=v|"},
        // [] and [ ] keep the current name but still close the pairs before them.
        {"[x]\na=1\n[]\nb=2\n[ ]\nc=3\n", "[x]a=1|[x]b=2|[x]c=3|"},
        // Trailing spaces stay; a carriage return before the line feed goes.
        {"k = value   \r\n", "[]k=value   |"},
        {"k=v\r\n", "[]k=v|"},
        {"k\t=\t v\tw \x01\x02\n", "[]k=v\tw |"},
        {"k==v\n", "[]k==v|"},
        {"   \t[s]\n  k=v", "[s]k=v|"},
        // No value, no '=', a comment: no pair.
        {"key=\nkey\nkey x\n; c=1\n  ;d=2\nkey=  \r\n", ""},
        // Duplicates are kept in file order.
        {"[S]\nKey=1\nkey=2\n[s]\nkey=3\n", "[S]Key=1,key=2|[s]key=3|"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Load(c.file), c.document) << c.file;
    // The text of a line ends at a zero byte.
    EXPECT_EQ(Load(std::string("k=ab\0cd\nz=1\n", 12)), "[]k=ab,z=1|");
}

TEST_F(SettingsFileTest, LongLinesKeepTheirFirst1023BytesAndNoTail) {
    const std::string x1021(1021, 'x');
    struct Case {
        std::string file;
        std::string document;
    };
    const Case cases[] = {
        // 1023 bytes fit; the carriage return after them is dropped.
        {"k=" + x1021 + "\r\nn=1\n", "[]k=" + x1021 + ",n=1|"},
        // The tail beyond 1023 bytes would read as a pair of its own.
        {"k=" + x1021 + "tail=bad\nn=1\n", "[]k=" + x1021 + ",n=1|"},
        {"k=" + x1021 + std::string(5000, 'y') + "[tail]\nn=1\n", "[]k=" + x1021 + ",n=1|"},
        {"[" + std::string(1500, 's') + "]\nk=v\n", "[" + std::string(1022, 's') + "]k=v|"},
    };
    for (const Case& c : cases) EXPECT_EQ(Load(c.file), c.document);
}

TEST_F(SettingsFileTest, GetLooksInTheFirstMatchingSectionOnly) {
    Open("top=0\n[S]\nKey=1\nkey=2\n[s]\nkey=3\nother=4\n");
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"", "top", "0"},     {"s", "KEY", "1"},        {"S", "key", "1"},
        {"s", "other", "D"},  {"missing", "key", "D"},  {"s", "", "D"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Bytes(SettingsGet(c.section, c.key, "D")), c.value) << c.section << "/" << c.key;
    }
}

TEST_F(SettingsFileTest, PutChangesTheFirstMatchAndDeletesByMovingTheLast) {
    struct Case {
        const char* section;
        const char* key;
        const char* value;
        const char* after;  // the document afterwards, every change made on the same start
        bool dirty;
    };
    const char* start = "[S]\nKey=1\n[a]\nfirst=1\nsecond=2\nthird=3\n[s]\nkey=2\n";
    const Case cases[] = {
        {"s", "KEY", "9", "[S]Key=9|[a]first=1,second=2,third=3|[s]key=2|", true},
        {"A", "first", "", "[S]Key=1|[a]third=3,second=2|[s]key=2|", true},
        {"a", "third", "", "[S]Key=1|[a]first=1,second=2|[s]key=2|", true},
        {"a", "fourth", "4", "[S]Key=1|[a]first=1,second=2,third=3,fourth=4|[s]key=2|", true},
        {"new", "k", "v", "[S]Key=1|[a]first=1,second=2,third=3|[s]key=2|[new]k=v|", true},
        // Nothing to delete: a new section stays, empty, and the document clean.
        {"new", "k", "", "[S]Key=1|[a]first=1,second=2,third=3|[s]key=2|[new]|", false},
        {"a", "missing", "", "[S]Key=1|[a]first=1,second=2,third=3|[s]key=2|", false},
        // An empty key deletes the first section of the name.
        {"s", "", "", "[s]key=2|[a]first=1,second=2,third=3|", true},
        {"none", "", "", "[S]Key=1|[a]first=1,second=2,third=3|[s]key=2|", false},
    };
    for (const Case& c : cases) {
        Open(start);
        SettingsPut(c.section, c.key, c.value);
        EXPECT_EQ(Dump(SettingsCurrent()), c.after) << c.section << "/" << c.key << "=" << c.value;
        EXPECT_EQ(SettingsCurrent().dirty, c.dirty) << c.section << "/" << c.key << "=" << c.value;
        SettingsOpen("");  // writes the change back before the next case rewrites the file
    }
}

TEST_F(SettingsFileTest, WriteBackOnOpeningAnotherDocument) {
    const std::string path = Open("[s]\nfirst=1\nsecond=2\nthird=3\n");
    SettingsPut("s", "first", "");
    WriteFile(Path("other.ini"), "[o]\nk=v\n");
    SettingsOpen(Path("other.ini").c_str());
    EXPECT_EQ(ReadFile(path), "[s]\r\nthird=3\r\nsecond=2\r\n");
    EXPECT_FALSE(SettingsCurrent().dirty);
    EXPECT_EQ(Bytes(SettingsGet("O", "K", "")), "v");
    EXPECT_EQ(Bytes(SettingsCurrent().fileName), Path("other.ini").string());
}

TEST_F(SettingsFileTest, CleanDocumentsAreNotWritten) {
    const std::string original = "  k = v \n;comment\n";
    const std::string path = Open(original);
    SettingsPut("s", "k", "");  // appends an empty section, changes nothing
    SettingsOpen("");
    EXPECT_EQ(ReadFile(path), original);
    EXPECT_TRUE(SettingsCurrent().sections.empty());
    EXPECT_EQ(SettingsCurrent().fileName.length, 0);
    // Without a file name a change has nowhere to go.
    SettingsPut("s", "k", "v");
    SettingsOpen("");
    EXPECT_EQ(ReadFile(path), original);
}

TEST_F(SettingsFileTest, EmptySectionIsWrittenAsAHeaderAndDroppedOnReading) {
    const std::string path = Open("[a]\nk=1\n");
    SettingsPut("empty", "k", "");
    SettingsPut("b", "k", "2");
    SettingsOpen("");
    EXPECT_EQ(ReadFile(path), "[a]\r\nk=1\r\n[empty]\r\n[b]\r\nk=2\r\n");
    EXPECT_EQ(Load(ReadFile(path)), "[a]k=1|[b]k=2|");
}

TEST_F(SettingsFileTest, UnnamedSectionsAreWrittenFirstAndReadBackAsTheirs) {
    const std::string path = Open("[a]\nk=1\n");
    SettingsPut("", "top", "1");
    SettingsPut("b", "k", "2");
    SettingsOpen("");
    EXPECT_EQ(ReadFile(path), "[]\r\ntop=1\r\n[a]\r\nk=1\r\n[b]\r\nk=2\r\n");
    SettingsOpen(View(path));
    EXPECT_EQ(Bytes(SettingsGet("", "top", "D")), "1");
    EXPECT_EQ(Bytes(SettingsGet("a", "top", "D")), "D");
    EXPECT_EQ(Dump(SettingsCurrent()), "[]top=1|[a]k=1|[b]k=2|");
}

TEST_F(SettingsFileTest, MissingFileIsCreatedByTheWriteBack) {
    const std::string path = Path("new.ini").string();
    SettingsOpen(View(path));
    EXPECT_TRUE(SettingsCurrent().sections.empty());
    EXPECT_EQ(Bytes(SettingsCurrent().fileName), path);
    SettingsPut("Window", "Width", "640");
    SettingsPut("window", "height", "480");
    SettingsOpen("");
    EXPECT_EQ(ReadFile(path), "[Window]\r\nWidth=640\r\nheight=480\r\n");
}

TEST_F(SettingsFileTest, WriteBackReplacesAnEmptyDirectoryOfTheName) {
    const std::filesystem::path path = Path("taken.ini");
    std::filesystem::create_directory(path);
    SettingsOpen(path.c_str());
    SettingsPut("s", "k", "v");
    SettingsOpen("");
    EXPECT_EQ(ReadFile(path), "[s]\r\nk=v\r\n");
}

TEST_F(SettingsFileTest, MemoryFileDocumentsAreReadButNeverSaved) {
    // The write-back would land in "mem:/" below the working directory.
    const std::filesystem::path oldDirectory = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    std::filesystem::create_directory("mem:");

    const RegisteredBlock block("[s]\r\nk=v\r\n");
    const BasicString& name = block.Name();
    SettingsOpen(name);
    EXPECT_EQ(Bytes(SettingsGet("s", "k", "")), "v");
    EXPECT_EQ(Bytes(SettingsCurrent().fileName), Bytes(name));
    SettingsPut("s", "k", "changed");
    SettingsOpen("");
    SettingsWriteBackAtEnd();

    EXPECT_TRUE(std::filesystem::is_empty("mem:"));
    EXPECT_EQ(block.Bytes(), "[s]\r\nk=v\r\n");  // the block itself is never written either
    std::filesystem::current_path(oldDirectory);
}

TEST_F(SettingsFileTest, StandaloneDocumentsAreNeverWrittenBack) {
    WriteFile(Path("desc.txt"), "[Part]\nmesh = a.mzw\n");
    SettingsDocument document;
    SettingsLoad(document, Path("desc.txt").c_str());
    EXPECT_EQ(Bytes(SettingsDocumentGet(document, "part", "MESH", "")), "a.mzw");
    EXPECT_EQ(Bytes(SettingsDocumentGet(document, "part", "skin", "none")), "none");
    EXPECT_EQ(SettingsFindValue(document, "other", "mesh"), nullptr);
    document.dirty = true;
    SettingsOpen("");
    SettingsWriteBackAtEnd();
    EXPECT_EQ(ReadFile(Path("desc.txt")), "[Part]\nmesh = a.mzw\n");
}

TEST_F(SettingsFileTest, WriteBackAtTheProgramEnd) {
    const std::string path = Open("[s]\nk=1\n");
    SettingsPut("s", "k", "2");
    SettingsWriteBackAtEnd();
    EXPECT_EQ(ReadFile(path), "[s]\r\nk=2\r\n");
    // The document is gone: a new one starts empty.
    EXPECT_TRUE(SettingsCurrent().sections.empty());

    const std::string ended = Path("ended.ini").string();
    auto endInChild = [&] {
        std::freopen(Path("stdout.txt").c_str(), "w", stdout);  // the end says "exit"
        SettingsOpen(View(ended));
        SettingsPut("end", "saved", "yes");
        EndProgram();
    };
    EXPECT_EXIT(endInChild(), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadFile(ended), "[end]\r\nsaved=yes\r\n");
}
