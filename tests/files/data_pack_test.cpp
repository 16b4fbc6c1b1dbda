/*
 * Tests how the two data pack resolvers turn a requested name into something a loader can open: an
 * existing disk file stays as it is, a pack entry becomes a memory file name, or the entry is
 * written out as a temporary file in the test directory. Each test builds a pack with BuildPack
 * behind a prefix of bytes, writes it to program.bin and gives that path to SetDataPack for both
 * resolvers. It then calls LoadWholeFile and reads the result back through FileSource. TearDown
 * releases both resolvers and clears the pack, so no block, temporary file or disabled state
 * reaches the next test. The damaged-pack fixture finds directory fields through a good pack's
 * parsed directory, then checks what each cut or changed byte makes of a lookup.
 */
#include "runtime/files/data_pack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "runtime/files/files_state.h"
#include "runtime/files/file_source.h"
#include "runtime/files/memory_file.h"
#include "runtime/host/runtime_host.h"
#include "support/memory_block.h"
#include "support/temp_dir.h"
#include "tools/mzpack/pack_writer.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Byte i is (i*7)^(i>>3) cut to 8 bits, so a shifted or misplaced byte shows up in a comparison;
// e.g. i=10 gives 70^1 = 71.
std::vector<uint8_t> Pattern(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>((i * 7) ^ (i >> 3));
    return bytes;
}

// Writes the low 32 bits of value little-endian at byte at, so -1 becomes four 0xFF bytes; the
// vector must already hold at+4 bytes.
void PutInt32(std::vector<uint8_t>& bytes, int64_t at, int64_t value) {
    const auto bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) bytes[static_cast<size_t>(at + i)] = static_cast<uint8_t>(bits >> (8 * i));
}

// Each resolver keeps its own block or temporary file, which lets the tests show that one
// resolver's release leaves the other's result alone.
DataPackResolver& General() { return Files().generalResolver; }
DataPackResolver& Media() { return Files().mediaResolver; }

// What a resolved name holds, read the way every loader reads it, or
// kUnreadable when it cannot be opened.
const std::string kUnreadable = "<unreadable>";

// Reads source.size bytes in one call; a failed open and a short read both give kUnreadable, which
// is how a freed memory block shows up.
std::string ReadResolved(const BasicString& name) {
    FileSource source;
    if (!FileSourceOpen(source, name)) return kUnreadable;
    std::string bytes(static_cast<size_t>(source.size), '\0');
    const int32_t got = FileSourceRead(source, bytes.data(), source.size);
    FileSourceClose(source);
    return got == static_cast<int32_t>(bytes.size()) ? bytes : kUnreadable;
}

}  // namespace

class DataPackTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        packPath_ = Path("program.bin").string();
    }

    void TearDown() override {
        // Releasing first frees any block and deletes any temporary file the test left; the empty
        // pack then leaves both resolvers disabled.
        ReleaseResolver(General());
        ReleaseResolver(Media());
        SetDataPack("", "");
        TempDirTest::TearDown();
    }

    // A file of prefix bytes followed by a pack of files.
    static std::vector<uint8_t> MakePack(const std::vector<PackFile>& files, const PackLayout& layout = {},
                                         const std::string& prefix = "#!program bytes before the pack\n") {
        // In the default layout, offsets are counted from the end, as the negative-offset test
        // shows, so the prefix length does not move the directory for the resolver.
        std::vector<uint8_t> bytes = Bytes(prefix);
        std::vector<uint8_t> pack;
        std::string error;
        EXPECT_TRUE(BuildPack(files, layout, pack, error)) << error;
        bytes.insert(bytes.end(), pack.begin(), pack.end());
        return bytes;
    }

    // Writes the file and makes it both resolvers' pack.
    void UsePack(const std::vector<uint8_t>& bytes) {
        // Truncating keeps a shorter damaged pack from inheriting the tail of an earlier, longer
        // one; SetDataPack afterwards also re-enables a resolver that an earlier pack disabled.
        std::ofstream(packPath_, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        SetDataPack(packPath_.c_str(), packPath_.c_str());
    }

    std::string packPath_;
};

TEST_F(DataPackTest, AFileOnDiskWinsOverThePackButADirectoryDoesNot) {
    UsePack(MakePack({{"a.txt", Bytes("packed a")}, {"b.txt", Bytes("packed b")}}));
    std::ofstream(Path("a.txt"), std::ios::binary) << "disk a";
    std::filesystem::create_directory(Path("b.txt"));

    BasicString result;
    const std::string onDisk = Path("a.txt").string();
    // A regular file on disk passes through: the result is the requested path itself.
    EXPECT_TRUE(LoadWholeFile(General(), onDisk.c_str(), result, true));
    EXPECT_EQ(std::string(result.View()), onDisk);
    EXPECT_EQ(ReadResolved(result), "disk a");

    // A directory with the entry's name does not count as a file, so the pack entry is served as a
    // memory file.
    EXPECT_TRUE(LoadWholeFile(General(), Path("b.txt").string().c_str(), result, true));
    EXPECT_TRUE(IsMemoryFileName(result));
    EXPECT_EQ(ReadResolved(result), "packed b");
}

TEST_F(DataPackTest, EntriesAreFoundByTheirFileNameAloneIgnoringCase) {
    const std::vector<uint8_t> font = Pattern(5000);
    UsePack(MakePack({{"other.txt", Bytes("other")}, {"SMALFONT.PNG", font}, {"dup.txt", Bytes("first")},
                      {"DUP.TXT", Bytes("second")}}));
    const std::string fontText(font.begin(), font.end());
    const std::string first = "first";
    struct Case {
        const char* name;
        const std::string* expected;  // nullptr: not in the pack
    };
    // Only the part after the last '/' or '\\' is compared, without regard to case. A prefix,
    // suffix or substring of a stored name does not match, and a name ending in a separator has an
    // empty file name part, which matches nothing.
    const Case cases[] = {
        {"Media/smalfont.png", &fontText}, {"smalfont.png", &fontText},
        {"Media\\SmalFont.PNG", &fontText}, {"a/b\\c/SMALFONT.png", &fontText},
        {"Dup.Txt", &first},  // the first matching entry wins
        {"smalfont.pn", nullptr}, {"malfont.png", nullptr}, {"smalfont.png.bak", nullptr},
        {"Media/", nullptr},      {"smalfont.png/", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from "stale" shows that a miss clears the result instead of leaving it as it
        // was.
        BasicString result("stale");
        const bool found = LoadWholeFile(General(), c.name, result, true);
        EXPECT_EQ(found, c.expected != nullptr);
        if (c.expected != nullptr) {
            EXPECT_TRUE(ReadResolved(result) == *c.expected);
        } else {
            EXPECT_EQ(result.length, 0);  // searched and not found
        }
    }
}

TEST_F(DataPackTest, WrongMagicDisablesTheResolverUntilSetDataPack) {
    std::vector<uint8_t> bytes = MakePack({{"a.txt", Bytes("packed a")}});
    const std::vector<uint8_t> good = bytes;
    // The seventh byte from the end is in the trailer's magic, before the four-byte directory
    // offset at the very end.
    bytes[bytes.size() - 7] = 'D';
    UsePack(bytes);

    BasicString result;
    // A bad magic is remembered: enabled turns false and later calls return the name untouched,
    // even once the file is good again.
    EXPECT_FALSE(LoadWholeFile(General(), "a.txt", result, true));
    EXPECT_EQ(std::string(result.View()), "a.txt");  // the name unchanged
    EXPECT_FALSE(General().enabled);

    // The pack is mended, but the resolver stays off until told again.
    std::ofstream(packPath_, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(good.data()), static_cast<std::streamsize>(good.size()));
    EXPECT_FALSE(LoadWholeFile(General(), "a.txt", result, true));
    EXPECT_EQ(std::string(result.View()), "a.txt");

    SetDataPack(packPath_.c_str(), packPath_.c_str());
    EXPECT_TRUE(LoadWholeFile(General(), "a.txt", result, true));
    EXPECT_EQ(ReadResolved(result), "packed a");
}

TEST_F(DataPackTest, NegativeDirectoryOffsetsCountEveryOffsetFromTheEnd) {
    const std::vector<PackFile> files = {{"a.txt", Bytes("packed a")}, {"b.bin", Pattern(3000)}};
    // Padding before the trailer moves the directory to exactly 1000 bytes before the end.
    PackDirectory plain;
    // The unpadded pack's directory offset is a negative distance from the end, e.g. -40; padding
    // of 1000 + (-40) = 960 bytes then puts the directory at -1000.
    ASSERT_TRUE(ReadPackDirectory(MakePack(files), plain));
    PackLayout layout;
    layout.paddingBeforeTrailer = 1000 + plain.directoryOffset;
    // The 4096-byte prefix shows that end-relative offsets ignore whatever comes before the pack.
    const std::vector<uint8_t> bytes = MakePack(files, layout, std::string(4096, 'x'));

    PackDirectory directory;
    ASSERT_TRUE(ReadPackDirectory(bytes, directory));
    ASSERT_EQ(directory.directoryOffset, -1000);
    for (const PackDirectoryEntry& entry : directory.entries) EXPECT_LT(entry.dataOffset, 0);
    UsePack(bytes);

    BasicString result;
    ASSERT_TRUE(LoadWholeFile(General(), "b.bin", result, true));
    const std::vector<uint8_t> expected = Pattern(3000);
    EXPECT_EQ(ReadResolved(result), std::string(expected.begin(), expected.end()));
}

TEST_F(DataPackTest, NonNegativeDirectoryOffsetsAreAbsolute) {
    const std::string prefix(777, 'p');
    PackLayout layout;
    layout.absoluteOffsets = true;
    // packStart tells the writer where the pack will sit in the final file, so absolute offsets
    // include the 777 prefix bytes; the first entry's data starts at 777 and the directory comes
    // after it.
    layout.packStart = static_cast<int64_t>(prefix.size());
    const std::vector<uint8_t> bytes = MakePack({{"a.txt", Bytes("packed a")}}, layout, prefix);
    PackDirectory directory;
    ASSERT_TRUE(ReadPackDirectory(bytes, directory));
    EXPECT_GT(directory.directoryOffset, 777);
    EXPECT_EQ(directory.entries.at(0).dataOffset, 777);
    UsePack(bytes);

    BasicString result;
    ASSERT_TRUE(LoadWholeFile(General(), "a.txt", result, true));
    EXPECT_EQ(ReadResolved(result), "packed a");
}

TEST_F(DataPackTest, ANewResolutionFreesTheBlockOfThePreviousOne) {
    UsePack(MakePack({{"a.txt", Bytes("packed a")}, {"b.txt", Bytes("packed b")}}));
    BasicString first;
    BasicString second;
    ASSERT_TRUE(LoadWholeFile(General(), "a.txt", first, true));
    EXPECT_EQ(ReadResolved(first), "packed a");
    ASSERT_TRUE(LoadWholeFile(General(), "b.txt", second, true));
    EXPECT_EQ(ReadResolved(second), "packed b");
    // Each resolver holds one block: resolving b.txt freed the block named by first.
    EXPECT_EQ(ReadResolved(first), kUnreadable);

    // The other resolver's block is not touched.
    BasicString media;
    ASSERT_TRUE(LoadWholeFile(Media(), "a.txt", media, true));
    // Even a failed resolution releases the general resolver's previous block, the one behind
    // second.
    EXPECT_FALSE(LoadWholeFile(General(), "missing.txt", first, true));
    EXPECT_EQ(ReadResolved(second), kUnreadable);
    EXPECT_EQ(ReadResolved(media), "packed a");

    // Loading the resolver's own previous result: the name is copied before the release.
    ASSERT_TRUE(LoadWholeFile(Media(), "a.txt", media, true));
    // Here the name and the result are the same object; no entry matches a memory file name, so
    // media ends empty.
    EXPECT_FALSE(LoadWholeFile(Media(), media, media, true));
    EXPECT_EQ(media.length, 0);
}

TEST_F(DataPackTest, TemporaryFileModeWritesIntoTmpdirAndTheNextCallDeletesIt) {
    const std::vector<uint8_t> font = Pattern(2000);
    const std::vector<uint8_t> bytes = MakePack({{"a.txt", Bytes("packed a")}, {"SMALFONT.PNG", font}});
    PackDirectory directory;
    ASSERT_TRUE(ReadPackDirectory(bytes, directory));
    const PackDirectoryEntry& entry = directory.entries.at(1);
    UsePack(bytes);

    BasicString result;
    ASSERT_TRUE(LoadWholeFile(Media(), "Media/smalfont.png", result, false));
    // The temporary name is the directory, "daz", two letters from the low bytes of the entry's
    // data offset and stored size, each taken mod 26, then the stored name in its stored case.
    // E.g. an offset of -2050 has low byte 254, and 254 % 26 = 20 gives 'U'.
    const std::string expected = dir_.string() + "/daz" +
                                 static_cast<char>('A' + (static_cast<uint32_t>(entry.dataOffset) & 0xFF) % 26) +
                                 static_cast<char>('A' + (static_cast<uint32_t>(entry.dataSize) & 0xFF) % 26) +
                                 "SMALFONT.PNG";
    EXPECT_EQ(std::string(result.View()), expected);
    EXPECT_EQ(ReadFile(expected), std::string(font.begin(), font.end()));

    BasicString next;
    ASSERT_TRUE(LoadWholeFile(Media(), "a.txt", next, false));
    // The next temporary-mode call deletes the previous temporary file before writing its own.
    EXPECT_FALSE(std::filesystem::exists(expected));
    EXPECT_EQ(ReadFile(std::string(next.View())), "packed a");

    // Releasing deletes the current temporary file as well.
    ReleaseResolver(Media());
    EXPECT_FALSE(std::filesystem::exists(std::string(next.View())));
}

TEST_F(DataPackTest, TemporaryFileModeRefusesStoredNamesThatCouldLeaveTheFolder) {
    // Each stored name contains "..", which temporary mode refuses, while memory mode serves the
    // same entries.
    const char* names[] = {"..", "a..b", "..evil"};
    std::vector<PackFile> files;
    for (const char* name : names) files.push_back({name, Bytes("content")});
    UsePack(MakePack(files));
    for (const char* name : names) {
        SCOPED_TRACE(name);
        BasicString result;
        EXPECT_TRUE(LoadWholeFile(General(), name, result, true));  // memory mode has no path to escape
        EXPECT_EQ(ReadResolved(result), "content");
        EXPECT_FALSE(LoadWholeFile(Media(), name, result, false));
        EXPECT_EQ(result.length, 0);
    }
    // The refused calls left no file with the temporary prefix behind.
    for (const auto& item : std::filesystem::directory_iterator(dir_)) {
        EXPECT_EQ(item.path().filename().string().rfind("daz", 0), std::string::npos) << item.path();
    }
}

TEST_F(DataPackTest, UnusableNamesAndPacks) {
    UsePack(MakePack({{"a.txt", Bytes("packed a")}}));
    BasicString result("stale");
    // An empty name fails and clears the result.
    EXPECT_FALSE(LoadWholeFile(General(), "", result, true));
    EXPECT_EQ(result.length, 0);

    // A name of kMaxNameBytes bytes is refused. One byte shorter, (kMaxNameBytes - 7) + 6 bytes,
    // is accepted, and its file name part still finds the entry.
    const std::string tooLong(kMaxNameBytes, 'a');
    result = "stale";
    EXPECT_FALSE(LoadWholeFile(General(), tooLong.c_str(), result, true));
    EXPECT_EQ(result.length, 0);
    const std::string longest = std::string(kMaxNameBytes - 7, 'a') + "/a.txt";
    EXPECT_TRUE(LoadWholeFile(General(), longest.c_str(), result, true));  // 1023 bytes still work
    EXPECT_EQ(ReadResolved(result), "packed a");

    struct Case {
        const char* what;
        std::string pack;
    };
    // A registered block's name works as a pack. A copy of the same bytes, named through
    // MemoryFileName but never registered, disables the resolver like a missing file does.
    const RegisteredBlock registered(MakePack({{"a.txt", Bytes("in memory")}}));
    const BasicString& memoryPack = registered.Name();
    std::vector<uint8_t> unregistered(registered.Data(), registered.Data() + registered.Size());
    const BasicString madeUp = MemoryFileName(unregistered.data(), static_cast<int32_t>(unregistered.size()));

    SetDataPack(memoryPack, memoryPack);
    ASSERT_TRUE(LoadWholeFile(General(), "a.txt", result, true));
    EXPECT_EQ(ReadResolved(result), "in memory");

    const Case disabling[] = {
        {"no pack", ""},
        {"missing pack file", Path("missing.bin").string()},
        {"a directory as pack", dir_.string()},
        {"an unregistered memory block", std::string(madeUp.View())},
    };
    for (const Case& c : disabling) {
        SCOPED_TRACE(c.what);
        // Each case replaces the working memory pack, so the disabling comes from the new pack
        // alone.
        SetDataPack(c.pack.c_str(), c.pack.c_str());
        EXPECT_FALSE(LoadWholeFile(General(), "a.txt", result, true));
        EXPECT_EQ(std::string(result.View()), "a.txt");
        EXPECT_FALSE(General().enabled);
    }
}

TEST_F(DataPackTest, SetDataPackReleasesBothResolvers) {
    UsePack(MakePack({{"a.txt", Bytes("packed a")}}));
    BasicString inMemory;
    BasicString onDisk;
    ASSERT_TRUE(LoadWholeFile(General(), "a.txt", inMemory, true));
    ASSERT_TRUE(LoadWholeFile(Media(), "a.txt", onDisk, false));
    ASSERT_TRUE(std::filesystem::exists(std::string(onDisk.View())));
    // SetDataPack releases both resolvers: the general block is freed and the media temporary file
    // is deleted.
    SetDataPack(packPath_.c_str(), packPath_.c_str());
    EXPECT_EQ(ReadResolved(inMemory), kUnreadable);
    EXPECT_FALSE(std::filesystem::exists(std::string(onDisk.View())));
}

// Packs damaged in one place each, and what the resolver must make of them.
class DamagedPackTest : public DataPackTest {
protected:
    enum class Outcome {
        NotFound,  // false, ""
        Disabled,  // false, the name unchanged
        Empty,     // true, an empty MemoryFile
    };

    // A label for SCOPED_TRACE, an edit made to a copy of the good pack, and the outcome both
    // modes must show.
    struct Damage {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> apply;
        Outcome expected;
    };

    void SetUp() override {
        DataPackTest::SetUp();
        // b.txt holds 1000 pattern bytes, the unpacked size that the damages below make one too
        // large or one too small.
        good_ = MakePack({{"a.txt", Bytes("packed a")}, {"b.txt", Pattern(1000)}});
        ASSERT_TRUE(ReadPackDirectory(good_, directory_));
    }

    // Where the fields of directory entry i lie.
    int64_t EntryField(size_t i, int field) const {
        // Each directory entry is a length byte, the name, then two 32-bit fields: data offset and
        // stored size. Field 0 is the length byte, and fields 1 and 2 follow the name. E.g. a.txt
        // first takes 1+5+8 = 14 bytes, so b.txt's length byte is at directory+14 and its data
        // offset at directory+20.
        int64_t at = static_cast<int64_t>(good_.size()) + directory_.directoryOffset;
        for (size_t k = 0; k < i; ++k) at += 1 + static_cast<int64_t>(directory_.entries[k].name.size()) + 8;
        return field == 0 ? at : at + 1 + static_cast<int64_t>(directory_.entries[i].name.size()) + 4 * (field - 1);
    }
    int64_t Size() const { return static_cast<int64_t>(good_.size()); }
    // The absolute position in good_ of the entry's data, which begins with a 32-bit unpacked size
    // followed by the compressed bytes.
    int64_t DataOf(size_t i) const { return directory_.entries[i].dataPosition; }

    std::vector<uint8_t> good_;
    PackDirectory directory_;
};

TEST_F(DamagedPackTest, EveryDamageEndsCleanly) {
    const int64_t size = Size();
    // The last four bytes hold the directory offset.
    const int64_t trailerOffset = size - 4;
    const int64_t bLength = EntryField(1, 0), bOffset = EntryField(1, 1), bSize = EntryField(1, 2);
    const int64_t bData = DataOf(1);
    const int32_t bStored = directory_.entries[1].dataSize;
    auto cut = [](int64_t n) { return [n](std::vector<uint8_t>& b) { b.resize(static_cast<size_t>(n)); }; };
    auto put = [](int64_t at, int64_t value) {
        return [at, value](std::vector<uint8_t>& b) { PutInt32(b, at, value); };
    };
    // Packs shorter than the 7-byte trailer are not found, while damage to the magic disables the
    // resolver. Impossible directory or entry bounds make b.txt not found. Damage past those
    // checks, in the unpacked size or the compressed bytes, yields b.txt as an empty file. A
    // stored size under 4 is not found, while exactly 4 passes and holds no compressed bytes.
    const Damage damages[] = {
        {"empty pack", cut(0), Outcome::NotFound},
        {"pack of 6 bytes", cut(6), Outcome::NotFound},
        {"cut inside the trailer", cut(size - 2), Outcome::Disabled},
        {"trailer alone", [](std::vector<uint8_t>& b) { b.erase(b.begin(), b.end() - 7); }, Outcome::NotFound},
        {"wrong magic", [](std::vector<uint8_t>& b) { b[b.size() - 5] ^= 0x20; }, Outcome::Disabled},
        {"directory past the end", put(trailerOffset, size), Outcome::NotFound},
        {"directory at the largest offset", put(trailerOffset, INT32_MAX), Outcome::NotFound},
        {"directory before the start", put(trailerOffset, -size - 1), Outcome::NotFound},
        {"directory at the smallest offset", put(trailerOffset, INT32_MIN), Outcome::NotFound},
        {"directory inside the trailer", put(trailerOffset, -3), Outcome::NotFound},
        {"directory runs past the end", [=](std::vector<uint8_t>& b) { b[static_cast<size_t>(bLength)] = 255; },
         Outcome::NotFound},
        {"stored size 0", put(bSize, 0), Outcome::NotFound},
        {"stored size 3", put(bSize, 3), Outcome::NotFound},
        {"negative stored size", put(bSize, -1), Outcome::NotFound},
        {"stored size beyond the file", put(bSize, size), Outcome::NotFound},
        {"largest stored size", put(bSize, INT32_MAX), Outcome::NotFound},
        {"data before the start", put(bOffset, -size - 1), Outcome::NotFound},
        {"data offset past the end", put(bOffset, 5), Outcome::NotFound},
        {"smallest data offset", put(bOffset, INT32_MIN), Outcome::NotFound},
        {"unpacked size of 4 GiB", put(bData, -1), Outcome::Empty},
        {"unpacked size just above 1 GiB", put(bData, (int64_t{1} << 30) + 1), Outcome::Empty},
        {"unpacked size far above what the data can hold", put(bData, 100000000), Outcome::Empty},
        {"unpacked size one too large", put(bData, 1001), Outcome::Empty},
        {"unpacked size one too small", put(bData, 999), Outcome::Empty},
        {"compressed bytes damaged",
         [=](std::vector<uint8_t>& b) {
             // Overwrites every compressed byte after the four-byte unpacked size, so the bounds
             // checks pass and only the data is bad.
             std::memset(b.data() + bData + 4, 0xFF, static_cast<size_t>(bStored - 4));
         },
         Outcome::Empty},
        {"no compressed bytes", put(bSize, 4), Outcome::Empty},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.what);
        std::vector<uint8_t> bytes = good_;
        damage.apply(bytes);
        UsePack(bytes);
        // Memory mode on General and temporary-file mode on Media must agree on each outcome.
        for (const bool inMemory : {true, false}) {
            DataPackResolver& resolver = inMemory ? General() : Media();
            BasicString result("stale");
            const bool found = LoadWholeFile(resolver, "b.txt", result, inMemory);
            switch (damage.expected) {
                case Outcome::NotFound:
                    EXPECT_FALSE(found);
                    EXPECT_EQ(result.length, 0);
                    break;
                case Outcome::Disabled:
                    EXPECT_FALSE(found);
                    EXPECT_EQ(std::string(result.View()), "b.txt");
                    break;
                case Outcome::Empty:
                    EXPECT_TRUE(found);
                    EXPECT_EQ(ReadResolved(result), "");
                    break;
            }
        }
    }
}

TEST_F(DamagedPackTest, NoCutAndNoChangedByteReadsOutsideThePack) {
    // A pack in memory: every read of it is checked against its registered size.
    auto check = [&](const std::vector<uint8_t>& damaged) {
        const RegisteredBlock pack(damaged);
        const BasicString& name = pack.Name();
        SetDataPack(name, name);
        // c.txt is in no pack, so a miss is tried along with both entries.
        for (const char* request : {"b.txt", "a.txt", "c.txt"}) {
            BasicString result;
            if (LoadWholeFile(General(), request, result, true)) {
                ASSERT_TRUE(IsMemoryFileName(result));
                ASSERT_NE(ReadResolved(result), kUnreadable);
            } else {
                // A miss either clears the result or, when the resolver is disabled, leaves the
                // requested name.
                ASSERT_TRUE(result.length == 0 || result == request);
            }
            if (LoadWholeFile(Media(), request, result, false)) {
                ASSERT_TRUE(std::filesystem::is_regular_file(std::string(result.View())));
            }
        }
        // Releasing here frees the block and the temporary file before the RegisteredBlock leaves
        // scope.
        ReleaseResolver(General());
        ReleaseResolver(Media());
    };
    // Every prefix length, from empty to the whole pack.
    for (size_t n = 0; n <= good_.size(); ++n) {
        SCOPED_TRACE(n);
        check(std::vector<uint8_t>(good_.begin(), good_.begin() + static_cast<std::ptrdiff_t>(n)));
    }
    for (size_t i = 0; i < good_.size(); ++i) {
        // Four boundary values and a one-bit change, the last of which always differs from the
        // good byte.
        for (const uint8_t value : {uint8_t{0x00}, uint8_t{0x7F}, uint8_t{0x80}, uint8_t{0xFF},
                                    static_cast<uint8_t>(good_[i] ^ 1)}) {
            SCOPED_TRACE(testing::Message() << "byte " << i << " = " << int{value});
            std::vector<uint8_t> bytes = good_;
            bytes[i] = value;
            check(bytes);
        }
    }
}
