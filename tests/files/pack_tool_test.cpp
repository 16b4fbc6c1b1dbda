// The mzpack tool, run as a program: append, list, extract.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/files/data_pack.h"
#include "runtime/files/files_state.h"
#include "support/run_command.h"
#include "support/temp_dir.h"
#include "tools/mzpack/pack_writer.h"

namespace {

// MZPACK_PATH is a string literal joined to the quotes at compile time, and single quotes keep the
// tool path one shell word.
CommandRun RunPack(const std::string& arguments) { return RunCommand("'" MZPACK_PATH "' " + arguments); }

// Single quotes keep each path a single shell argument, even when it holds spaces.
std::string Quote(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    // trunc makes a rewrite replace the whole file, so a shorter write leaves no old bytes behind.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace

// Each test gets an input folder of four files plus a subfolder, and a 22-byte file named program
// that packs are appended to.
class PackToolTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        std::filesystem::create_directories(Path("in/subfolder"));
        std::string binary;
        // 70,000 bytes taken from the top eight bits of a multiplied counter, so the file is
        // binary rather than text.
        for (int i = 0; i < 70000; ++i) binary += static_cast<char>((i * 2654435761u) >> 24);
        // The set covers CRLF line ends that must come back unchanged, an empty file, a name with
        // spaces and capitals, and a 100,000-byte file.
        files_ = {
            {"b-binary.bin", binary},
            {"a-text.txt", "line one\r\nline two\n"},
            {"empty.dat", ""},
            {"Name With Spaces.TXT", std::string(100000, 'z')},
        };
        for (const auto& [name, bytes] : files_) WriteFile(Path("in") / name, bytes);
        // Only files directly in the folder are packed; this file checks that subfolders are
        // skipped.
        WriteFile(Path("in/subfolder/ignored.txt"), "not packed");
        // The literal is split after \x7f because a hex escape would otherwise take in the E; the
        // length 22 covers the 21 written bytes plus the literal's terminating zero.
        program_ = std::string("\x7f" "ELF program bytes\0\x01\x02", 22);
        WriteFile(Path("program"), program_);
    }

    std::vector<std::pair<std::string, std::string>> files_;
    std::string program_;
};

TEST_F(PackToolTest, AppendListAndExtractRoundTripByteForByte) {
    const CommandRun append = RunPack("append " + Quote(Path("program")) + " " + Quote(Path("in")));
    ASSERT_EQ(append.status, 0) << append.output;
    const std::string packed = ReadFile(Path("program"));
    EXPECT_EQ(packed.substr(0, program_.size()), program_);  // the program itself is untouched

    const CommandRun list = RunPack("list " + Quote(Path("program")));
    ASSERT_EQ(list.status, 0) << list.output;
    // Sorted by name, with unpacked and stored sizes; the subfolder is left out.
    EXPECT_EQ(list.output.rfind("Name With Spaces.TXT\t100000\t", 0), 0u) << list.output;
    std::vector<std::string> names;
    // Each line's name is the text before its first tab; a last line without a newline ends the
    // loop at the end of the output.
    for (size_t at = 0; at < list.output.size();) {
        const size_t end = list.output.find('\n', at);
        names.push_back(list.output.substr(at, list.output.find('\t', at) - at));
        at = end == std::string::npos ? list.output.size() : end + 1;
    }
    // Byte order puts the capital N before the lower-case names.
    EXPECT_EQ(names, (std::vector<std::string>{"Name With Spaces.TXT", "a-text.txt", "b-binary.bin", "empty.dat"}));

    const CommandRun extract = RunPack("extract " + Quote(Path("program")) + " " + Quote(Path("out")));
    ASSERT_EQ(extract.status, 0) << extract.output;
    for (const auto& [name, bytes] : files_) EXPECT_EQ(ReadFile(Path("out") / name), bytes) << name;
    EXPECT_FALSE(std::filesystem::exists(Path("out/ignored.txt")));

    // The run-time finds the same files in the packed program.
    SetDataPack(Path("program").string().c_str(), "");
    for (const auto& [name, bytes] : files_) {
        BasicString result;
        // result comes back as a MemoryFile name rather than the file's bytes, and its size is
        // read from that name.
        ASSERT_TRUE(LoadWholeFile(Files().generalResolver, ("Media/" + name).c_str(), result, true)) << name;
        EXPECT_EQ(ReadFile(std::string(result.View())), "") << "a MemoryFile name is not a disk path";
        EXPECT_EQ(MemoryFileSize(result), static_cast<int32_t>(bytes.size()));
    }
    // Releasing the resolver and clearing the pack keeps later tests from finding these files.
    ReleaseResolver(Files().generalResolver);
    SetDataPack("", "");
}

TEST_F(PackToolTest, AppendingAgainReplacesThePackInsteadOfNestingOne) {
    ASSERT_EQ(RunPack("append " + Quote(Path("program")) + " " + Quote(Path("in"))).status, 0);
    const std::string once = ReadFile(Path("program"));
    ASSERT_EQ(RunPack("append " + Quote(Path("program")) + " " + Quote(Path("in"))).status, 0);
    // Identical bytes after a second append mean the old pack was found and removed before the new
    // one was added.
    EXPECT_EQ(ReadFile(Path("program")), once);

    // A smaller folder leaves a smaller file: the old pack is cut away.
    std::filesystem::create_directories(Path("small"));
    WriteFile(Path("small/only.txt"), "only");
    ASSERT_EQ(RunPack("append " + Quote(Path("program")) + " " + Quote(Path("small"))).status, 0);
    const std::string small = ReadFile(Path("program"));
    EXPECT_EQ(small.substr(0, program_.size()), program_);
    // packStart equal to the program's 22 bytes shows nothing of the earlier, larger pack remains
    // before the new one.
    std::vector<uint8_t> bytes(small.begin(), small.end());
    PackDirectory directory;
    ASSERT_TRUE(ReadPackDirectory(bytes, directory));
    EXPECT_EQ(directory.packStart, static_cast<int64_t>(program_.size()));
    ASSERT_EQ(directory.entries.size(), 1u);
    EXPECT_EQ(directory.entries[0].name, "only.txt");
}

TEST_F(PackToolTest, RefusesBadRequests) {
    // Status 2 marks a malformed command line: no command at all, or append without a folder.
    EXPECT_EQ(RunPack("").status, 2);
    EXPECT_EQ(RunPack("append " + Quote(Path("program"))).status, 2);

    const CommandRun missingTarget = RunPack("append " + Quote(Path("nothing")) + " " + Quote(Path("in")));
    // Status 1 marks a request that is well formed but cannot be carried out, with the reason in
    // the output.
    EXPECT_EQ(missingTarget.status, 1);
    EXPECT_NE(missingTarget.output.find("no such file"), std::string::npos) << missingTarget.output;
    EXPECT_EQ(RunPack("append " + Quote(Path("program")) + " " + Quote(Path("nothing"))).status, 1);
    // Neither failed append may change the existing program file.
    EXPECT_EQ(ReadFile(Path("program")), program_);

    const CommandRun noPack = RunPack("list " + Quote(Path("program")));
    EXPECT_EQ(noPack.status, 1);
    EXPECT_NE(noPack.output.find("no readable data pack"), std::string::npos) << noPack.output;
    EXPECT_EQ(RunPack("extract " + Quote(Path("program")) + " " + Quote(Path("out"))).status, 1);
}

TEST(PackWriter, NamesMustHoldOneTo255Bytes) {
    std::vector<uint8_t> pack;
    std::string error;
    // 255 bytes is the upper limit, and an empty name is refused even when the entry holds bytes.
    EXPECT_TRUE(BuildPack({{std::string(255, 'n'), {}}}, PackLayout{}, pack, error));
    EXPECT_FALSE(BuildPack({{std::string(256, 'n'), {}}}, PackLayout{}, pack, error));
    EXPECT_NE(error.find("longer than 255 bytes"), std::string::npos) << error;
    EXPECT_FALSE(BuildPack({{"", {1, 2, 3}}}, PackLayout{}, pack, error));
}

TEST_F(PackToolTest, ExtractRefusesStoredNamesThatLeaveTheFolder) {
    std::vector<uint8_t> pack;
    std::string error;
    // BuildPack accepts these names, so this checks that the extract command refuses them by
    // itself.
    for (const char* name : {"..", "a/b", "a\\b"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(BuildPack({{name, {'x'}}}, PackLayout{}, pack, error)) << error;
        // The pack is written alone, with no program before it, and extract still reads it.
        WriteFile(Path("evil"), std::string(pack.begin(), pack.end()));
        const CommandRun extract = RunPack("extract " + Quote(Path("evil")) + " " + Quote(Path("out")));
        EXPECT_EQ(extract.status, 1);
        EXPECT_NE(extract.output.find("refusing the stored name"), std::string::npos) << extract.output;
    }
}
