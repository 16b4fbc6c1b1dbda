#include "runtime/files/file_source.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "runtime/files/memory_file.h"
#include "support/temp_dir.h"

TEST(NormalisePath, BackslashesBecomeSlashesAndLongNamesAreRefused) {
    OsPath path;
    ASSERT_TRUE(NormalisePath("Media\\models/flag.mzw", path));
    EXPECT_STREQ(path.text, "Media/models/flag.mzw");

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
    const std::string backslashed = dir_.string() + "\\sub\\data.bin";

    FileSource source;
    ASSERT_TRUE(FileSourceOpen(source, backslashed.c_str()));
    EXPECT_EQ(source.size, 10);
    char bytes[16] = {};
    EXPECT_EQ(FileSourceRead(source, bytes, 4), 4);
    EXPECT_EQ(std::string(bytes, 4), "0123");
    EXPECT_TRUE(FileSourceSeek(source, 8));
    EXPECT_EQ(FileSourceRead(source, bytes, 16), 2);
    EXPECT_EQ(FileSourceRead(source, bytes, 16), 0);
    EXPECT_EQ(source.position, 10);
    EXPECT_FALSE(FileSourceSeek(source, 11));
    EXPECT_FALSE(FileSourceSeek(source, -1));
    FileSourceClose(source);
    EXPECT_FALSE(FileSourceIsOpen(source));
    EXPECT_EQ(FileSourceRead(source, bytes, 1), -1);
}

TEST_F(FileSourceTest, RefusesMissingFilesDirectoriesAndEmptyNames) {
    FileSource source;
    EXPECT_FALSE(FileSourceOpen(source, Path("missing").c_str()));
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
    ASSERT_TRUE(FileSourceKeepCopy(source));
    UnregisterMemoryBlock(block);
    delete[] block;  // the owner frees its block; the source reads its copy

    char bytes[8] = {};
    EXPECT_EQ(FileSourceRead(source, bytes, 8), 5);
    EXPECT_EQ(std::string(bytes, 5), "hello");
    FileSourceClose(source);

    EXPECT_FALSE(FileSourceOpen(source, name));  // no longer registered
}
