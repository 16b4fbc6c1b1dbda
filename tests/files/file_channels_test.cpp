#include "runtime/files/file_channels.h"

#include <gtest/gtest.h>
#include <lzo/lzo1x.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <list>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "runtime/files/data_pack.h"
#include "runtime/files/files_state.h"
#include "runtime/files/memory_file.h"
#include "runtime/host/runtime_host.h"
#include "runtime/values/last_error.h"
#include "support/memory_block.h"
#include "support/program_ending.h"
#include "support/temp_dir.h"

namespace {

enum class Source { Disk, Memory };

void PrintTo(Source source, std::ostream* out) { *out << (source == Source::Disk ? "Disk" : "Memory"); }

std::string Text(const BasicString& s) { return std::string(s.text, static_cast<size_t>(s.length)); }

BasicString Bytes(const std::string& bytes) {
    BasicString s;
    StringAppend(s, TextView(bytes.data(), static_cast<int32_t>(bytes.size())));
    return s;
}

// Every test starts with all channels closed and the code at 0, and runs with
// the program end marked as under way: a command that wrongly ended the
// program would otherwise end the whole test binary with status 0 unnoticed.
// EndProgram then returns, so failing commands show their code and the safe
// result they leave (0, an empty text, nothing written). Death tests clear the
// mark in the child and observe the real end from outside.
class ChannelTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        CloseAllChannels();
        ClearLastError();
    }

    void TearDown() override {
        CloseAllChannels();
        ClearLastError();
        TempDirTest::TearDown();
    }

    std::string DiskFile(const std::string& name, const std::string& bytes) {
        std::ofstream(Path(name), std::ios::binary) << bytes;
        return Path(name).string();
    }

    // The MemoryFile name of a registered block holding bytes.
    BasicString MemoryFile(const std::string& bytes) { return blocks_.emplace_back(bytes).Name(); }

    BasicString NameOn(Source source, const std::string& bytes) {
        return source == Source::Disk ? BasicString(DiskFile("in.bin", bytes).c_str()) : MemoryFile(bytes);
    }

    // Runs action in a child with debugRun set at module 4, line 77, and
    // returns the diagnostics log the child left when it ended.
    std::string LogOfEndedChild(const std::function<void()>& action) {
        std::filesystem::remove(Path("ErrorLog.txt"));
        EXPECT_EXIT(
            {
                std::freopen(Path("stdout.txt").c_str(), "w", stdout);
                Host().ending = false;
                ReportEndAt(4, 77);
                action();
            },
            ::testing::ExitedWithCode(0), "");
        return ReadLog();
    }

    static std::string EndReport(int code) { return ::EndReport(code, 4, 77); }

private:
    const EndUnderWay endUnderWay_;
    std::list<RegisteredBlock> blocks_;  // a list: the blocks never move
};

class ChannelReadTest : public ChannelTest, public ::testing::WithParamInterface<Source> {
protected:
    void OpenOn(const std::string& bytes) { ASSERT_TRUE(ChannelOpen(0, NameOn(GetParam(), bytes), 1)); }
};

INSTANTIATE_TEST_SUITE_P(BothSources, ChannelReadTest, ::testing::Values(Source::Disk, Source::Memory),
                         [](const auto& test) { return test.param == Source::Disk ? "Disk" : "Memory"; });

using ChannelOpenTest = ChannelTest;
using ChannelWriteTest = ChannelTest;
using ChannelEndTest = ChannelTest;

}  // namespace

// Opening, closing and lengths.

TEST_F(ChannelOpenTest, BadChannelNumbersFailWithCode7AndNeverEndTheProgram) {
    const std::string name = Path("never.txt").string();
    for (const uint32_t channel : {8u, static_cast<uint32_t>(-1)}) {
        for (const int32_t mode : {1, 0, -1}) {
            {
                const EndUnderWay running(false);  // opening must not ask for the end at all
                EXPECT_FALSE(ChannelOpen(channel, name.c_str(), mode));
            }
            EXPECT_EQ(LastErrorCode(), kErrorOutOfMemory);
        }
    }
    EXPECT_FALSE(std::filesystem::exists(Path("never.txt")));
}

TEST_F(ChannelOpenTest, FailuresReturnFalseWithTheirCodeAndLeaveTheSlotClosed) {
    uint8_t block[4] = {1, 2, 3, 4};
    const BasicString unregistered = MemoryFileName(block, 4);
    const BasicString registered = MemoryFile("data");
    const std::string existing = DiskFile("existing.txt", "abc");
    const std::string tooLong = Path(std::string(kMaxNameBytes, 'n')).string();
    struct Case {
        std::string name;
        int32_t mode;
        int32_t code;
    };
    const Case cases[] = {
        {Path("missing.txt").string(), 1, kErrorNoSuchFile},
        {"", 1, kErrorNoSuchFile},
        {"", 0, kErrorNoSuchFile},
        {tooLong, 1, kErrorNoSuchFile},
        {tooLong, 0, kErrorNoSuchFile},
        {Text(unregistered), 1, kErrorNoSuchFile},  // a made-up address is never read
        {Text(registered), 0, kErrorNoSuchFile},    // memory is read-only
        {Text(registered), -1, kErrorNoSuchFile},
        {Path("no/such/folder.txt").string(), 0, kErrorNoSuchFile},
        {Path("no/such/folder.txt").string(), -1, kErrorNoSuchFile},
        {dir_.string(), 1, kErrorNoSuchFile},  // a folder is no file to read
        // Found by the resolver, refused by the OS: false, and the code stays 0.
        {"/dev/null", 1, kErrorSuccess},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.substr(0, 80) + " mode " + std::to_string(c.mode));
        ASSERT_TRUE(ChannelOpen(0, existing.c_str(), 1));
        SetLastError(kErrorOutOfBounds);
        EXPECT_FALSE(ChannelOpen(0, Bytes(c.name), c.mode));
        EXPECT_EQ(LastErrorCode(), c.code);
        EXPECT_FALSE(FileSourceIsOpen(Files().channels.slots[0]));  // the earlier file was closed
        EXPECT_EQ(ChannelPosition(0), 0);
        EXPECT_TRUE(ChannelAtEnd(0));
    }
    EXPECT_EQ(ReadFile(existing), "abc");
}

// A FIFO is no file: opening it must neither wait for its other end nor
// succeed. A watchdog in the child turns a wait into a failure.
TEST_F(ChannelOpenTest, AFifoIsRefusedWithoutWaiting) {
    const std::string fifo = Path("fifo").string();
    if (std::system(("mkfifo '" + fifo + "' 2>/dev/null").c_str()) != 0) GTEST_SKIP() << "mkfifo failed";
    EXPECT_EXIT(
        {
            std::thread([] {
                std::this_thread::sleep_for(std::chrono::seconds(10));
                std::_Exit(2);
            }).detach();
            const bool opened = ChannelOpen(0, fifo.c_str(), 1) || ChannelOpen(0, fifo.c_str(), -1) ||
                                FileLengthByName(fifo.c_str()) != 0;
            std::_Exit(opened ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(ChannelOpenTest, WriteReplacesAppendKeepsAndAddsAtTheEnd) {
    const std::string name = DiskFile("out.txt", "old contents");
    ASSERT_TRUE(ChannelOpen(0, name.c_str(), 0));
    EXPECT_EQ(std::filesystem::file_size(name), 0u);  // emptied at once
    ChannelWriteLine(0, "new");
    ChannelClose(0);
    EXPECT_EQ(ReadFile(name), "new\r\n");

    ASSERT_TRUE(ChannelOpen(0, name.c_str(), -1));
    ChannelWriteBytes(0, "more");
    ChannelClose(0);
    EXPECT_EQ(ReadFile(name), "new\r\nmore");

    const std::string fresh = Path("fresh.txt").string();
    ASSERT_TRUE(ChannelOpen(1, fresh.c_str(), -7));  // appending makes a missing file
    ChannelWriteBytes(1, "x");
    ChannelClose(1);
    EXPECT_EQ(ReadFile(fresh), "x");
    EXPECT_EQ(LastErrorCode(), 0);
}

TEST_F(ChannelOpenTest, SlashAndBackslashNamesOpenTheSameFile) {
    std::filesystem::create_directory(Path("sub"));
    const std::string slashed = dir_.string() + "/sub/data.txt";
    const std::string backslashed = dir_.string() + "\\sub\\data.txt";

    ASSERT_TRUE(ChannelOpen(2, backslashed.c_str(), 0));
    ChannelWriteLine(2, "written");
    ChannelClose(2);
    EXPECT_EQ(ReadFile(Path("sub/data.txt")), "written\r\n");  // not a file with '\' in its name

    for (const std::string& name : {slashed, backslashed}) {
        ASSERT_TRUE(ChannelOpen(3, name.c_str(), 1));
        EXPECT_EQ(Text(ChannelReadLine(3)), "written");
        EXPECT_EQ(FileLengthByName(name.c_str()), 9);
    }
}

TEST_F(ChannelOpenTest, ReopeningASlotStartsOnTheNewFile) {
    const std::string first = DiskFile("first.txt", "first\n");
    const std::string second = DiskFile("second.txt", "second\n");
    ASSERT_TRUE(ChannelOpen(5, first.c_str(), 1));
    EXPECT_EQ(Text(ChannelReadBytes(5, 3)), "fir");
    SetLastError(kErrorOutOfBounds);
    ASSERT_TRUE(ChannelOpen(5, second.c_str(), 1));
    EXPECT_EQ(LastErrorCode(), 0);
    EXPECT_EQ(ChannelPosition(5), 0);
    EXPECT_EQ(Text(ChannelReadLine(5)), "second");
}

TEST_F(ChannelOpenTest, CloseResetsTheCodeAndAClosedSlotCannotBeRead) {
    ASSERT_TRUE(ChannelOpen(7, DiskFile("a.txt", "abc").c_str(), 1));
    SetLastError(kErrorOutOfBounds);
    ChannelClose(7);
    EXPECT_EQ(LastErrorCode(), 0);
    ChannelClose(7);  // closing a closed slot does nothing
    EXPECT_EQ(LastErrorCode(), 0);

    EXPECT_EQ(ChannelReadUInt8(7), 0);
    EXPECT_EQ(LastErrorCode(), kErrorNoSuchFile);
    ClearLastError();
    EXPECT_EQ(ChannelReadLine(7).length, 0);
    EXPECT_EQ(LastErrorCode(), kErrorNoSuchFile);
    ClearLastError();
    EXPECT_EQ(ChannelReadBytes(7, 10).length, 0);
    EXPECT_EQ(LastErrorCode(), kErrorNoSuchFile);
}

TEST_F(ChannelOpenTest, FileLengthByNameMeasuresWithoutAChannel) {
    const std::string name = DiskFile("len.bin", std::string(300, 'q'));
    uint8_t block[1] = {0};
    struct Case {
        std::string name;
        int32_t length;
        int32_t code;
    };
    const Case cases[] = {
        {name, 300, kErrorSuccess},
        {DiskFile("empty.bin", ""), 0, kErrorSuccess},
        {Text(MemoryFileName(block, 0x12c)), 0x12c, kErrorSuccess},  // the size the name states
        {Path("missing.bin").string(), 0, kErrorNoSuchFile},
        {"", 0, kErrorNoSuchFile},
        {dir_.string(), 0, kErrorNoSuchFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetLastError(kErrorOutOfBounds);
        EXPECT_EQ(FileLengthByName(Bytes(c.name)), c.length);
        EXPECT_EQ(LastErrorCode(), c.code);
    }
}

// Every command on a channel number above 7 raises code 7 and leaves a safe
// result; opening is the exception (above). ChannelReadBytes with a count of 0
// or less gives an empty text before any check.
TEST_F(ChannelOpenTest, BadChannelNumbersRaiseCode7InEveryOtherCommand) {
    const std::function<double(uint32_t)> commands[] = {
        [](uint32_t c) { return ChannelReadInt8(c); },
        [](uint32_t c) { return ChannelReadFloat64(c); },
        [](uint32_t c) { return static_cast<double>(ChannelReadLine(c).length); },
        [](uint32_t c) { return static_cast<double>(ChannelReadLineInteger(c)); },
        [](uint32_t c) { return static_cast<double>(ChannelReadBytes(c, 5).length); },
        [](uint32_t c) { return static_cast<double>(ChannelPosition(c)); },
        [](uint32_t c) { return ChannelAtEnd(c) ? 0.0 : 1.0; },
        [](uint32_t c) { ChannelSeek(c, 1, 0); return 0.0; },
        [](uint32_t c) { ChannelClose(c); return 0.0; },
        [](uint32_t c) { ChannelWriteInt32(c, 5); return 0.0; },
        [](uint32_t c) { ChannelWriteLine(c, "x"); return 0.0; },
    };
    for (const uint32_t channel : {8u, 99u, static_cast<uint32_t>(-1)}) {
        for (size_t i = 0; i < std::size(commands); ++i) {
            SCOPED_TRACE("channel " + std::to_string(channel) + " command " + std::to_string(i));
            ClearLastError();
            EXPECT_EQ(commands[i](channel), 0.0);
            EXPECT_EQ(LastErrorCode(), kErrorOutOfMemory);
        }
        ClearLastError();
        EXPECT_EQ(ChannelReadBytes(channel, 0).length, 0);
        EXPECT_EQ(ChannelReadBytes(channel, -5).length, 0);
        EXPECT_EQ(LastErrorCode(), 0);
    }
}

// Reading, alike on disk and in memory.

TEST_P(ChannelReadTest, NumbersAreLittleEndianWithTheirSignRule) {
    using Reader = double (*)(uint32_t);
    struct Case {
        std::string bytes;
        Reader read;
        double value;
    };
    const Case cases[] = {
        {"\xFF", ChannelReadInt8, -1},
        {"\xFF", ChannelReadUInt8, 255},
        {"\xFF\xFF", ChannelReadInt16, -1},
        {"\xFF\xFF", ChannelReadUInt16, 65535},
        {"\x01\x02", ChannelReadUInt16, 0x0201},
        {"\x04\x03\x02\x01", ChannelReadInt32, 0x01020304},
        {std::string("\x00\x00\x00\x80", 4), ChannelReadInt32, INT32_MIN},
        {"\xFF\xFF\xFF\xFF", ChannelReadUInt32, -1},  // the same result as the signed read
        {std::string("\x00\x00\xC0\x3F", 4), ChannelReadFloat32, 1.5},
        {"\xCD\xCC\xCC\x3D", ChannelReadFloat32, static_cast<double>(0.1f)},
        {"\x9A\x99\x99\x99\x99\x99\xB9\xBF", ChannelReadFloat64, -0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.value));
        OpenOn(c.bytes);
        EXPECT_EQ(c.read(0), c.value);
        EXPECT_EQ(ChannelPosition(0), static_cast<int32_t>(c.bytes.size()));
        EXPECT_TRUE(ChannelAtEnd(0));
    }
    EXPECT_EQ(LastErrorCode(), 0);
}

TEST_P(ChannelReadTest, LineEndsReadAlike) {
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"one\r\ntwo\n\nlast", {"one", "two", "", "last"}},  // the last line needs no line end
        {"\n", {""}},
        {"\r\n\r\n", {"", ""}},
        {"a\rb\n", {"a\rb"}},                            // only a '\r' before the line end goes
        {std::string("ab\0cd\r\nnext\n", 12), {"ab", "next"}},  // a text ends at a zero byte
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        OpenOn(c.bytes);
        for (const std::string& line : c.lines) {
            EXPECT_FALSE(ChannelAtEnd(0));
            const BasicString read = ChannelReadLine(0);
            EXPECT_EQ(Text(read), line);
            EXPECT_EQ(read.text[read.length], 0);
        }
        EXPECT_TRUE(ChannelAtEnd(0));
        EXPECT_EQ(ChannelPosition(0), static_cast<int32_t>(c.bytes.size()));
        EXPECT_EQ(LastErrorCode(), 0);
        EXPECT_EQ(ChannelReadLine(0).length, 0);  // a line at the end: code 3 and the end
        EXPECT_EQ(LastErrorCode(), kErrorNoSuchFile);
        ClearLastError();
    }
}

// A read takes at most 1024 bytes; the next continues after them. A last line
// that ends exactly after a whole 64-byte piece is still read whole.
TEST_P(ChannelReadTest, LongLinesComeInPiecesOf1024Bytes) {
    const std::string x(1500, 'x');
    const std::string y(1023, 'y');
    const std::string z(1024, 'z');
    const std::string w(128, 'w');
    OpenOn(x + "\n" + y + "\n" + z + "\n" + w);
    const std::string expected[] = {x.substr(0, 1024), x.substr(1024), y, z, "", w};
    const int32_t positions[] = {1024, 1501, 2525, 3549, 3550, 3678};
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Text(ChannelReadLine(0)), expected[i]);
        EXPECT_EQ(ChannelPosition(0), positions[i]);
    }
    EXPECT_TRUE(ChannelAtEnd(0));
    EXPECT_EQ(LastErrorCode(), 0);
}

TEST_P(ChannelReadTest, LinesConvertToNumbersByTheStandardRules) {
    OpenOn("12.5abc\r\n -7.9\nxyz\n2147483648\n1e3");
    EXPECT_EQ(ChannelReadLineNumber(0), 12.5);
    EXPECT_EQ(ChannelReadLineInteger(0), -7);
    EXPECT_EQ(ChannelReadLineNumber(0), 0);
    EXPECT_EQ(ChannelReadLineInteger(0), INT32_MAX);
    EXPECT_EQ(ChannelReadLineNumber(0), 1000);
    EXPECT_EQ(LastErrorCode(), 0);
}

TEST_P(ChannelReadTest, ReadBytesGivesExactlyCountBytes) {
    OpenOn(std::string("a\0b\0ctail", 9));
    EXPECT_EQ(ChannelReadBytes(0, 0).length, 0);
    EXPECT_EQ(ChannelReadBytes(0, -3).length, 0);
    EXPECT_EQ(Text(ChannelReadBytes(0, 5)), std::string("a\0b\0c", 5));
    EXPECT_EQ(Text(ChannelReadBytes(0, 4)), "tail");
    EXPECT_EQ(LastErrorCode(), 0);

    const BasicString past = ChannelReadBytes(0, 3);
    if (GetParam() == Source::Memory) {  // the end of a MemoryFile reads as zero bytes
        EXPECT_EQ(Text(past), std::string(3, '\0'));
        EXPECT_EQ(LastErrorCode(), 0);
    } else {
        EXPECT_EQ(past.length, 0);
        EXPECT_EQ(LastErrorCode(), kErrorNoSuchFile);
    }
}

TEST_P(ChannelReadTest, SeekMovesByEachOrigin) {
    OpenOn("0123456789");
    ChannelSeek(0, 4, 0);
    EXPECT_EQ(ChannelPosition(0), 4);
    EXPECT_EQ(ChannelReadUInt8(0), '4');
    ChannelSeek(0, 2, 1);
    EXPECT_EQ(ChannelPosition(0), 7);
    EXPECT_EQ(ChannelReadUInt8(0), '7');
    ChannelSeek(0, -2, -1);
    EXPECT_EQ(ChannelPosition(0), 8);
    EXPECT_EQ(Text(ChannelReadLine(0)), "89");
    ChannelSeek(0, -3, 1);
    EXPECT_EQ(ChannelReadUInt16(0), '7' + 256 * '8');
    EXPECT_EQ(LastErrorCode(), 0);
}

// Seeks are not clamped. Reading from a position before the start or past the
// end fails with code 3 and reads nothing outside the data; seeking back in
// range recovers. Position arithmetic saturates instead of wrapping around.
TEST_P(ChannelReadTest, ReadsOutsideTheDataFailAfterAnUnclampedSeek) {
    OpenOn("0123456789");
    struct Case {
        int32_t offset;
        int32_t origin;
        int32_t position;
    };
    const Case cases[] = {
        {-3, 0, -3},
        {-11, -1, -1},
        {11, 0, 11},
        {INT32_MAX, 0, INT32_MAX},
        {INT32_MIN, 0, INT32_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.offset) + " from " + std::to_string(c.origin));
        ChannelSeek(0, c.offset, c.origin);
        EXPECT_EQ(ChannelPosition(0), c.position);
        EXPECT_EQ(ChannelReadInt32(0), 0);
        EXPECT_EQ(LastErrorCode(), kErrorNoSuchFile);
        ClearLastError();
        EXPECT_EQ(ChannelReadBytes(0, 2).length, 0);
        EXPECT_EQ(ChannelReadLine(0).length, 0);
        EXPECT_EQ(LastErrorCode(), kErrorNoSuchFile);
        ClearLastError();

        ChannelSeek(0, 2, 0);
        EXPECT_EQ(ChannelReadUInt8(0), '2');
        EXPECT_EQ(LastErrorCode(), 0);
    }

    ChannelSeek(0, INT32_MAX, 0);
    ChannelSeek(0, INT32_MAX, 1);
    EXPECT_EQ(ChannelPosition(0), INT32_MAX);
    ChannelSeek(0, INT32_MIN, 0);
    ChannelSeek(0, INT32_MIN, 1);  // wrapping around would land on 0, inside the data
    EXPECT_EQ(ChannelPosition(0), INT32_MIN);
    EXPECT_EQ(ChannelReadUInt8(0), 0);
    EXPECT_EQ(LastErrorCode(), kErrorNoSuchFile);
}

TEST_P(ChannelReadTest, AtEndOnAnEmptyFile) {
    OpenOn("");
    EXPECT_TRUE(ChannelAtEnd(0));
    EXPECT_EQ(ChannelPosition(0), 0);
}

TEST_F(ChannelOpenTest, SeekingAClosedSlotLeavesItAlone) {
    ChannelSeek(4, 12, 0);
    EXPECT_EQ(ChannelPosition(4), 0);
    EXPECT_TRUE(ChannelAtEnd(4));
    EXPECT_EQ(LastErrorCode(), 0);
}

TEST_F(ChannelOpenTest, AShortMemoryFileReadsZerosWhereBytesAreMissing) {
    ASSERT_TRUE(ChannelOpen(1, MemoryFile("\x01\x02\x03"), 1));
    EXPECT_EQ(ChannelReadInt32(1), 0x030201);
    EXPECT_EQ(ChannelPosition(1), 3);
    EXPECT_EQ(ChannelReadInt32(1), 0);
    EXPECT_EQ(ChannelPosition(1), 3);
    EXPECT_TRUE(ChannelAtEnd(1));
    EXPECT_EQ(LastErrorCode(), 0);  // no end of the program
}

// A channel reads from its own copy, so the block's owner may free it.
TEST_F(ChannelOpenTest, AMemoryChannelOutlivesItsBlock) {
    auto* block = static_cast<char*>(std::malloc(16));
    std::memcpy(block, "line one\nline 2\n", 16);
    RegisterMemoryBlock(block, 16);
    ASSERT_TRUE(ChannelOpen(6, MemoryFileName(block, 16), 1));
    EXPECT_EQ(Text(ChannelReadLine(6)), "line one");
    UnregisterMemoryBlock(block);
    std::memset(block, '!', 16);
    std::free(block);
    EXPECT_EQ(Text(ChannelReadLine(6)), "line 2");
    EXPECT_TRUE(ChannelAtEnd(6));
}

namespace {

void AppendInt32(std::string& out, int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((bits >> shift) & 0xFF));
}

// A data pack with absolute offsets: the entries' stored bytes (unpacked size,
// then LZO1X data), the directory, and the trailer "daZ" + directory offset.
std::string BuildPack(const std::vector<std::pair<std::string, std::string>>& files) {
    EXPECT_EQ(lzo_init(), LZO_E_OK);
    std::string data;
    std::string directory;
    std::vector<unsigned char> work(LZO1X_1_MEM_COMPRESS);
    for (const auto& [name, contents] : files) {
        std::vector<unsigned char> packed(contents.size() + contents.size() / 16 + 67);
        lzo_uint packedSize = 0;
        lzo1x_1_compress(reinterpret_cast<const unsigned char*>(contents.data()), contents.size(), packed.data(),
                         &packedSize, work.data());
        directory.push_back(static_cast<char>(name.size()));
        directory += name;
        AppendInt32(directory, static_cast<int32_t>(data.size()));
        AppendInt32(directory, static_cast<int32_t>(4 + packedSize));
        AppendInt32(data, static_cast<int32_t>(contents.size()));
        data.append(reinterpret_cast<const char*>(packed.data()), packedSize);
    }
    directory.push_back(0);
    std::string pack = data + directory + "daZ";
    AppendInt32(pack, static_cast<int32_t>(data.size()));
    return pack;
}

}  // namespace

// The resolver frees a packed entry's block at its next resolution; a channel
// open on the entry keeps reading its own copy.
TEST_F(ChannelOpenTest, APackedEntryOutlivesTheNextResolution) {
    const std::string first = "first entry\r\n" + std::string(3000, 'f') + "\n";
    const std::string second = "second entry\n";
    const std::string pack = DiskFile("data.pak", BuildPack({{"FIRST.TXT", first}, {"second.txt", second}}));
    SetDataPack(pack.c_str(), "");

    ASSERT_TRUE(ChannelOpen(0, Path("nowhere/first.txt").c_str(), 1));  // found by its last component
    EXPECT_EQ(LastErrorCode(), 0);
    EXPECT_EQ(Text(ChannelReadLine(0)), "first entry");
    ASSERT_TRUE(ChannelOpen(1, "second.txt", 1));  // frees the first entry's block
    EXPECT_EQ(FileLengthByName("second.txt"), 0);  // the pack plays no part here
    EXPECT_EQ(Text(ChannelReadBytes(0, 3000)), std::string(3000, 'f'));
    EXPECT_EQ(Text(ChannelReadLine(0)), "");
    EXPECT_TRUE(ChannelAtEnd(0));
    EXPECT_EQ(Text(ChannelReadLine(1)), "second entry");

    ClearLastError();
    EXPECT_FALSE(ChannelOpen(2, "third.txt", 1));  // searched and not found
    EXPECT_EQ(LastErrorCode(), kErrorNoSuchFile);
    SetDataPack("", "");
}

// Writing.

TEST_F(ChannelWriteTest, NumbersRoundTripAsLittleEndianBytes) {
    using Writer = void (*)(uint32_t, double);
    using Reader = double (*)(uint32_t);
    struct Case {
        Writer write;
        double value;
        std::string bytes;
        Reader read;
        double readBack;
    };
    const Case cases[] = {
        {[](uint32_t c, double v) { ChannelWriteInt8(c, static_cast<int32_t>(v)); }, -1, "\xFF", ChannelReadInt8, -1},
        {[](uint32_t c, double v) { ChannelWriteUInt8(c, static_cast<int32_t>(v)); }, 0x1FE, "\xFE",
         ChannelReadUInt8, 0xFE},  // the low 8 bits
        {[](uint32_t c, double v) { ChannelWriteInt16(c, static_cast<int32_t>(v)); }, -2, "\xFE\xFF",
         ChannelReadInt16, -2},
        {[](uint32_t c, double v) { ChannelWriteUInt16(c, static_cast<int32_t>(v)); }, 0x12345, "\x45\x23",
         ChannelReadUInt16, 0x2345},
        {[](uint32_t c, double v) { ChannelWriteInt32(c, static_cast<int32_t>(v)); }, INT32_MIN,
         std::string("\x00\x00\x00\x80", 4), ChannelReadInt32, INT32_MIN},
        {[](uint32_t c, double v) { ChannelWriteInt32(c, static_cast<int32_t>(v)); }, 0x01020304,
         "\x04\x03\x02\x01", ChannelReadInt32, 0x01020304},
        {[](uint32_t c, double v) { ChannelWriteUInt32(c, static_cast<int32_t>(v)); }, -2, "\xFE\xFF\xFF\xFF",
         ChannelReadUInt32, -2},
        {[](uint32_t c, double v) { ChannelWriteFloat32(c, v); }, 1.5, std::string("\x00\x00\xC0\x3F", 4),
         ChannelReadFloat32, 1.5},
        {[](uint32_t c, double v) { ChannelWriteFloat32(c, v); }, 0.1, "\xCD\xCC\xCC\x3D", ChannelReadFloat32,
         static_cast<double>(0.1f)},
        {[](uint32_t c, double v) { ChannelWriteFloat32(c, v); }, 1e300, std::string("\x00\x00\x80\x7F", 4),
         ChannelReadFloat32, HUGE_VAL},  // beyond the single range
        {[](uint32_t c, double v) { ChannelWriteFloat32(c, v); }, -1e300, std::string("\x00\x00\x80\xFF", 4),
         ChannelReadFloat32, -HUGE_VAL},
        {[](uint32_t c, double v) { ChannelWriteFloat64(c, v); }, -0.1, "\x9A\x99\x99\x99\x99\x99\xB9\xBF",
         ChannelReadFloat64, -0.1},
    };
    const std::string name = Path("numbers.bin").string();
    ASSERT_TRUE(ChannelOpen(3, name.c_str(), 0));
    std::string expected;
    for (const Case& c : cases) {
        c.write(3, c.value);
        expected += c.bytes;
    }
    EXPECT_EQ(ChannelPosition(3), 0);  // writes leave the position alone
    EXPECT_TRUE(ChannelAtEnd(3));
    ChannelClose(3);
    EXPECT_EQ(ReadFile(name), expected);

    ASSERT_TRUE(ChannelOpen(3, name.c_str(), 1));
    for (const Case& c : cases) EXPECT_EQ(c.read(3), c.readBack) << ::testing::PrintToString(c.value);
    EXPECT_TRUE(ChannelAtEnd(3));
    EXPECT_EQ(LastErrorCode(), 0);
}

TEST_F(ChannelWriteTest, TextsAreWrittenByTheirStoredLength) {
    const std::string name = Path("texts.txt").string();
    ASSERT_TRUE(ChannelOpen(0, name.c_str(), 0));
    ChannelWriteLine(0, "");
    EXPECT_EQ(ReadFile(name), "\r\n");  // exactly the line end
    ChannelWriteBytes(0, "");
    ChannelWriteBytes(0, Bytes(std::string("a\0b", 3)));
    ChannelWriteLine(0, "line");
    ChannelClose(0);
    EXPECT_EQ(ReadFile(name), std::string("\r\na\0bline\r\n", 11));
    EXPECT_EQ(LastErrorCode(), 0);
}

TEST_F(ChannelWriteTest, WritesToClosedMemoryOrReadOnlySlotsFailWithCode3) {
    const std::string readOnly = DiskFile("read.txt", "keep");
    ASSERT_TRUE(ChannelOpen(1, MemoryFile("memory"), 1));
    ASSERT_TRUE(ChannelOpen(2, readOnly.c_str(), 1));  // the OS refuses the write: a short write
    for (const uint32_t channel : {0u, 1u, 2u}) {
        SCOPED_TRACE(channel);
        const std::function<void()> writes[] = {
            [channel] { ChannelWriteUInt8(channel, 1); },
            [channel] { ChannelWriteFloat64(channel, 1); },
            [channel] { ChannelWriteBytes(channel, "x"); },
            [channel] { ChannelWriteLine(channel, ""); },
        };
        for (const auto& write : writes) {
            ClearLastError();
            write();
            EXPECT_EQ(LastErrorCode(), kErrorNoSuchFile);
        }
    }
    // Writing nothing still needs a disk slot; on a disk slot it succeeds.
    for (const uint32_t channel : {0u, 1u}) {
        ClearLastError();
        ChannelWriteBytes(channel, "");
        EXPECT_EQ(LastErrorCode(), kErrorNoSuchFile);
    }
    ClearLastError();
    ChannelWriteBytes(2, "");
    EXPECT_EQ(LastErrorCode(), 0);
    EXPECT_EQ(ReadFile(readOnly), "keep");
    EXPECT_EQ(Text(ChannelReadBytes(1, 6)), "memory");
}

// The end of the program, observed from outside.

TEST_F(ChannelEndTest, ReadingChannel8EndsTheProgramWithCode7) {
    EXPECT_EQ(LogOfEndedChild([] { ChannelReadInt32(8); }), EndReport(kErrorOutOfMemory));
    EXPECT_EQ(LogOfEndedChild([] { ChannelReadLine(static_cast<uint32_t>(-1)); }), EndReport(kErrorOutOfMemory));
}

TEST_F(ChannelEndTest, AShortDiskFileEndsTheProgramWithCode3) {
    const std::string name = DiskFile("three.bin", "\x01\x02\x03");
    EXPECT_EQ(LogOfEndedChild([&] {
                  ChannelOpen(0, name.c_str(), 1);
                  ChannelReadInt32(0);
              }),
              EndReport(kErrorNoSuchFile));
}

// Every kind of channel misuse ends the program with code 3 and the end report
// (code, line - 1, line, module) in the log.
TEST_F(ChannelEndTest, ChannelMisuseEndsTheProgramWithCode3) {
    const std::string name = DiskFile("two.txt", "one\ntwo");
    const BasicString memory = MemoryFile("abc");
    const std::function<void()> misuses[] = {
        [] { ChannelReadUInt8(5); },  // a closed slot
        [&] {
            ChannelOpen(0, name.c_str(), 1);
            ChannelReadLine(0);
            ChannelReadLine(0);
            ChannelReadLine(0);  // a line at the end
        },
        [&] {
            ChannelOpen(0, memory, 1);
            ChannelSeek(0, 4, 0);  // past the end of the block
            ChannelReadUInt8(0);
        },
        [&] {
            ChannelOpen(0, memory, 1);
            ChannelWriteLine(0, "no");
        },
        [&] {
            ChannelOpen(0, name.c_str(), 1);
            ChannelWriteInt32(0, 1);  // short write
        },
    };
    for (size_t i = 0; i < std::size(misuses); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(LogOfEndedChild(misuses[i]), EndReport(kErrorNoSuchFile));
    }
    EXPECT_EQ(ReadFile(name), "one\ntwo");
}
