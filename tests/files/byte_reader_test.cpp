/*
 * Checks the little-endian load and store helpers on a fixed eight-byte table, then the checked
 * reads and piece-taking of a FileSource. Each FileSource test runs once on a disk file and once
 * on a registered memory block. The parameter chooses the source in Open, which keeps the
 * RegisteredBlock alive in block_ for the whole test. The tests rely on a failed read leaving its
 * target unchanged, and on seeking to recover the position afterwards. They also rely on TakeBytes
 * pointing into the block for memory sources but into ReadScratch for disk ones.
 */
#include "runtime/files/byte_reader.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "support/memory_block.h"
#include "support/temp_dir.h"

namespace {

// Bytes 3 and 7 have their top bit set, so the signed 32-bit reads ending on them come out
// negative.
const uint8_t kBytes[] = {0x01, 0x02, 0x03, 0x84, 0x05, 0x06, 0x07, 0x88};

}  // namespace

TEST(ByteOrder, LoadsAreLittleEndianWhateverTheHost) {
    EXPECT_EQ(LoadU8(kBytes + 3), 0x84u);
    EXPECT_EQ(LoadU16(kBytes + 2), 0x8403u);
    EXPECT_EQ(LoadU32(kBytes), 0x84030201u);
    EXPECT_EQ(LoadI32(kBytes), static_cast<int32_t>(0x84030201u));  // the top bit makes it negative
    EXPECT_LT(LoadI32(kBytes), 0);
    EXPECT_EQ(LoadU64(kBytes), 0x8807060584030201u);

    const uint8_t one[] = {0x00, 0x00, 0x80, 0x3F};  // 1.0f
    EXPECT_EQ(LoadF32(one), 1.0f);
    const uint8_t version[] = {0x52, 0xB8, 0x1E, 0x85, 0xEB, 0x51, 0xF0, 0x3F};  // 1.02, as MZW headers hold it
    EXPECT_EQ(LoadF64(version), 1.02);
}

TEST(ByteOrder, StoresAreTheLoadsReversed) {
    uint8_t bytes[8] = {};
    StoreU32(bytes, 0x84030201u);
    // Each store writes the lowest byte first, so the first four bytes match kBytes.
    EXPECT_EQ(std::memcmp(bytes, kBytes, 4), 0);
    StoreU64(bytes, 0x8807060584030201u);
    EXPECT_EQ(std::memcmp(bytes, kBytes, 8), 0);
}

// The checked reads and pieces behave the same on a disk file and on a
// memory block; only where a piece lives differs.
class ByteReaderTest : public TempDirTest, public ::testing::WithParamInterface<bool> {
protected:
    // kBytes, then "xyz": eleven bytes.
    void Open(FileSource& source) {
        const std::string bytes = std::string(reinterpret_cast<const char*>(kBytes), sizeof kBytes) + "xyz";
        if (GetParam()) {
            // block_ must outlive the source, which may hand out pointers into the block's data.
            block_ = std::make_unique<RegisteredBlock>(bytes);
            ASSERT_TRUE(FileSourceOpen(source, block_->Name()));
        } else {
            std::ofstream(Path("bytes.bin"), std::ios::binary) << bytes;
            ASSERT_TRUE(FileSourceOpen(source, Path("bytes.bin").c_str()));
        }
    }

    std::unique_ptr<RegisteredBlock> block_;
};

// Names the two runs Memory (true) and Disk (false).
INSTANTIATE_TEST_SUITE_P(BothSources, ByteReaderTest, ::testing::Bool(),
                         [](const auto& test) { return test.param ? "Memory" : "Disk"; });

TEST_P(ByteReaderTest, CheckedReadsFailAtTheEndAndLeaveTheValue) {
    FileSource source;
    Open(source);
    uint32_t u32 = 0;
    int32_t i32 = 0;
    uint16_t u16 = 0;
    uint8_t u8 = 0;
    ASSERT_TRUE(ReadU32(source, u32));
    EXPECT_EQ(u32, 0x84030201u);
    ASSERT_TRUE(ReadI32(source, i32));
    EXPECT_EQ(i32, static_cast<int32_t>(0x88070605u));
    // Eight bytes read, three left.
    EXPECT_EQ(BytesLeft(source), 3);

    u32 = 7;
    EXPECT_FALSE(ReadU32(source, u32));  // three bytes left
    EXPECT_EQ(u32, 7u);
    ASSERT_TRUE(FileSourceSeek(source, 8));  // a failed read may have moved on: go back
    ASSERT_TRUE(ReadU16(source, u16));
    // 'x' lands in the low byte and 'y' in the high one.
    EXPECT_EQ(u16, 'x' | 'y' << 8);
    ASSERT_TRUE(ReadU8(source, u8));
    EXPECT_EQ(u8, 'z');
    EXPECT_FALSE(ReadU8(source, u8));
    EXPECT_EQ(u8, 'z');

    float f = 0;
    double d = 0;
    ASSERT_TRUE(FileSourceSeek(source, 0));
    ASSERT_TRUE(ReadF64(source, d));
    // All eight bytes as one double, with the same bit pattern LoadU64 gives.
    EXPECT_EQ(d, std::bit_cast<double>(LoadU64(kBytes)));
    // Three bytes remain after the double, fewer than a float's four.
    EXPECT_FALSE(ReadF32(source, f));
    FileSourceClose(source);

    EXPECT_FALSE(ReadExactly(source, &u8, 1));  // a closed source
}

TEST_P(ByteReaderTest, PiecesComeFromTheBlockWithoutACopyOrFromScratch) {
    FileSource source;
    Open(source);
    ReadScratch scratch;
    ReadStatus status = ReadStatus::Ok;
    ASSERT_TRUE(FileSourceSeek(source, 2));
    // Six bytes from offset 2 end at offset 8, the position checked next.
    const uint8_t* piece = TakeBytes(source, 6, scratch, status);
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(std::memcmp(piece, kBytes + 2, 6), 0);
    EXPECT_EQ(source.position, 8);
    if (GetParam()) {
        EXPECT_EQ(piece, block_->Data() + 2);  // a pointer into the block
        // A memory source leaves the scratch unused.
        EXPECT_EQ(scratch.data, nullptr);
    } else {
        EXPECT_EQ(piece, scratch.data);
    }

    EXPECT_NE(TakeBytes(source, 0, scratch, status), nullptr);  // nothing to take is no failure
    EXPECT_EQ(status, ReadStatus::Ok);

    // More than the source holds, or a negative count: nothing is taken.
    for (const int64_t count : {int64_t{4}, int64_t{-1}, int64_t{1} << 40}) {
        status = ReadStatus::Ok;
        EXPECT_EQ(TakeBytes(source, count, scratch, status), nullptr) << count;
        EXPECT_EQ(status, ReadStatus::ReadError);
        // A refused take does not move the position.
        EXPECT_EQ(source.position, 8);
    }
    // The last three bytes can still be taken after the refusals.
    piece = TakeBytes(source, 3, scratch, status);
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(piece), 3), "xyz");
    FileSourceClose(source);
}
