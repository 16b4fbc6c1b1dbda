#include "runtime/files/memory_file.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string Hex(const void* address) {
    char text[32];
    // PRIxPTR prints the address in lower-case hex without a 0x prefix.
    std::snprintf(text, sizeof text, "%" PRIxPTR, reinterpret_cast<uintptr_t>(address));
    return text;
}

}  // namespace

TEST(MemoryFileName, SizeFillsEightCharactersAndTheAddressFollowsAtCharacter15) {
    std::vector<uint8_t> block(300);
    const BasicString name = MemoryFileName(block.data(), 300);
    EXPECT_EQ(std::string(name.View()), "mem://     12c." + Hex(block.data()));
    EXPECT_EQ(name.text[14], '.');
    EXPECT_EQ(MemoryFileSize(name), 300);

    const BasicString wide = MemoryFileName(block.data(), 0x12345678);
    EXPECT_EQ(std::string(wide.View(), 0, 15), "mem://12345678.");
}

TEST(MemoryFileName, OnlyRegisteredBlocksResolveAndNeverBeyondTheirSize) {
    std::vector<uint8_t> block(300);
    const BasicString name = MemoryFileName(block.data(), 300);
    const uint8_t* found = nullptr;
    int32_t size = -1;
    EXPECT_FALSE(ResolveMemoryFileName(name, found, size));  // a made-up address

    RegisterMemoryBlock(block.data(), 300);
    ASSERT_TRUE(ResolveMemoryFileName(name, found, size));
    EXPECT_EQ(found, block.data());
    EXPECT_EQ(size, 300);
    EXPECT_TRUE(ResolveMemoryFileName(MemoryFileName(block.data(), 12), found, size));
    EXPECT_EQ(size, 12);
    EXPECT_FALSE(ResolveMemoryFileName(MemoryFileName(block.data(), 301), found, size));
    EXPECT_FALSE(ResolveMemoryFileName(MemoryFileName(block.data() + 1, 10), found, size));  // inside, not the start

    UnregisterMemoryBlock(block.data());
    EXPECT_FALSE(ResolveMemoryFileName(name, found, size));
}
