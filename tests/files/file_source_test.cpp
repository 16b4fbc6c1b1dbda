/*
 * Tests that a FileSource reads disk files and registered memory blocks through one open, read,
 * seek and close interface, and that NormalisePath turns program names into OS paths. The last
 * test runs a disk source and a memory source over the same 20,000 bytes with one pseudo-random
 * sequence of reads and seeks, and requires identical results, so buffering on the disk side must
 * never show in the bytes or positions.
 */
#include "runtime/files/file_source.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "runtime/files/memory_file.h"
#include "support/memory_block.h"
#include "support/temp_dir.h"

TEST(NormalisePath, BackslashesBecomeSlashesAndLongNamesAreRefused) {
    OsPath path;
    // Mixed separators are accepted; every backslash comes out as a slash and the slashes stay.
    ASSERT_TRUE(NormalisePath("Media\\models/flag.mzw", path));
    EXPECT_STREQ(path.text, "Media/models/flag.mzw");

    // A name of kMaxNameBytes - 1 bytes is the longest accepted; one byte more is refused.
    const std::string longest(kMaxNameBytes - 1, 'a');
    EXPECT_TRUE(NormalisePath(longest.c_str(), path));
    const std::string tooLong(kMaxNameBytes, 'a');
    EXPECT_FALSE(NormalisePath(tooLong.c_str(), path));

    BasicString withZero("ab");
    StringAppendChar(withZero, 0);
    StringAppendChar(withZero, 'c');
    EXPECT_FALSE(NormalisePath(withZero, path));  // the OS would see only "ab"
}

using FileSourceTest = TempDirTest;

TEST_F(FileSourceTest, ReadsADiskFileByEitherSeparator) {
    std::filesystem::create_directory(Path("sub"));
    std::ofstream(Path("sub/data.bin"), std::ios::binary) << "0123456789";
    // dir_ keeps its own separators, so this path mixes '/' and '\' and opening must still reach
    // sub/data.bin.
    const std::string backslashed = dir_.string() + "\\sub\\data.bin";

    FileSource source;
    ASSERT_TRUE(FileSourceOpen(source, backslashed.c_str()));
    EXPECT_EQ(source.size, 10);
    char bytes[16] = {};
    EXPECT_EQ(FileSourceRead(source, bytes, 4), 4);
    EXPECT_EQ(std::string(bytes, 4), "0123");
    // After seeking to 8 of 10 bytes only 2 remain, so a 16-byte read returns 2 and the next
    // returns 0 at the end rather than failing.
    EXPECT_TRUE(FileSourceSeek(source, 8));
    EXPECT_EQ(FileSourceRead(source, bytes, 16), 2);
    EXPECT_EQ(FileSourceRead(source, bytes, 16), 0);
    EXPECT_EQ(source.position, 10);
    // Valid positions run from 0 to the size inclusive; 11 and -1 lie outside and are refused.
    EXPECT_FALSE(FileSourceSeek(source, 11));
    EXPECT_FALSE(FileSourceSeek(source, -1));
    FileSourceClose(source);
    EXPECT_FALSE(FileSourceIsOpen(source));
    // A closed source answers -1, which is distinct from the 0 of end-of-file.
    EXPECT_EQ(FileSourceRead(source, bytes, 1), -1);
}

TEST_F(FileSourceTest, RefusesMissingFilesDirectoriesAndEmptyNames) {
    FileSource source;
    EXPECT_FALSE(FileSourceOpen(source, Path("missing").c_str()));
    // dir_ exists but is a directory, and a directory does not open as a file.
    EXPECT_FALSE(FileSourceOpen(source, dir_.c_str()));
    EXPECT_FALSE(FileSourceOpen(source, ""));
    EXPECT_FALSE(FileSourceIsOpen(source));
}

TEST(FileSourceMemory, ReadsRegisteredBlocksAndKeepsACopyOnRequest) {
    uint8_t* block = new uint8_t[5]{'h', 'e', 'l', 'l', 'o'};
    RegisterMemoryBlock(block, 5);
    const BasicString name = MemoryFileName(block, 5);
    FileSource source;
    ASSERT_TRUE(FileSourceOpen(source, name));
    // The copy is taken while the block is still registered; the later 5-byte read shows the
    // source no longer depends on the owner's memory.
    ASSERT_TRUE(FileSourceKeepCopy(source));
    UnregisterMemoryBlock(block);
    delete[] block;  // the owner frees its block; the source reads its copy

    char bytes[8] = {};
    EXPECT_EQ(FileSourceRead(source, bytes, 8), 5);
    EXPECT_EQ(std::string(bytes, 5), "hello");
    FileSourceClose(source);

    EXPECT_FALSE(FileSourceOpen(source, name));  // no longer registered
}

TEST_F(FileSourceTest, DiskReadsThroughTheReadAheadMatchMemoryReads) {
    // 20,000 bytes: several read-ahead blocks. Small, large and straddling
    // reads, and seeks backward and forward, must give the same bytes and
    // positions from disk as from memory.
    std::string bytes(20000, 0);
    // Bytes change with position, so a read from a wrong offset shows; for i = 7 the value is (917
    // + 1) & 0xFF = 150.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
    std::ofstream(Path("data.bin"), std::ios::binary) << bytes;
    const RegisteredBlock block(bytes);

    FileSource disk;
    FileSource memory;
    ASSERT_TRUE(FileSourceOpen(disk, Path("data.bin").c_str()));
    ASSERT_TRUE(FileSourceOpen(memory, block.Name()));
    // A fixed seed gives every run the same 3000 steps, so a failing step number can be
    // reproduced.
    uint32_t state = 7;
    for (int step = 0; step < 3000; ++step) {
        state = state * 1664525u + 1013904223u;
        if (state % 5 == 0) {
            // Targets span 0 to 20,000 inclusive, so seeks to the very end are compared as well.
            const int64_t to = (state >> 8) % (bytes.size() + 1);
            ASSERT_EQ(FileSourceSeek(disk, to), FileSourceSeek(memory, to));
            continue;
        }
        // Roughly one read in eleven asks for up to 8999 bytes; the rest ask for 0 to 69, so
        // zero-byte reads are compared too.
        const int32_t count = state % 11 == 0 ? static_cast<int32_t>((state >> 12) % 9000) : static_cast<int32_t>((state >> 12) % 70);
        std::string fromDisk(static_cast<size_t>(count), 0);
        std::string fromMemory(static_cast<size_t>(count), 0);
        const int32_t gotDisk = FileSourceRead(disk, fromDisk.data(), count);
        const int32_t gotMemory = FileSourceRead(memory, fromMemory.data(), count);
        ASSERT_EQ(gotDisk, gotMemory) << "step " << step;
        ASSERT_EQ(fromDisk, fromMemory) << "step " << step;
        // Positions must agree after every read, including the short ones near the end.
        ASSERT_EQ(disk.position, memory.position) << "step " << step;
    }
    FileSourceClose(disk);
    FileSourceClose(memory);
}
