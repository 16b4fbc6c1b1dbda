#include "runtime/files/memory_file.h"

#include <cinttypes>
#include <climits>
#include <cstring>
#include <cstdio>

#include "runtime/files/files_state.h"

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// strtol with base 16 from character `at`: blanks skipped, an optional "0x",
// digits up to the first other character. Saturates instead of overflowing.
uint64_t ReadHex(TextView name, int32_t at) {
    int32_t i = at;
    while (i < name.length && (name.text[i] == ' ' || (name.text[i] >= '\t' && name.text[i] <= '\r'))) ++i;
    // The "0x" is skipped only when a hex digit follows, so "0x" alone reads as the digit 0 and
    // stops at the x.
    if (i + 1 < name.length && name.text[i] == '0' && (name.text[i + 1] == 'x' || name.text[i + 1] == 'X') &&
        i + 2 < name.length && HexDigit(name.text[i + 2]) >= 0) {
        i += 2;
    }
    uint64_t value = 0;
    for (; i < name.length && HexDigit(name.text[i]) >= 0; ++i) {
        // The check comes before the shift: above UINT64_MAX >> 4, four more bits would overflow,
        // so the result sticks at UINT64_MAX.
        if (value > (UINT64_MAX >> 4)) return UINT64_MAX;
        value = (value << 4) | static_cast<uint64_t>(HexDigit(name.text[i]));
    }
    return value;
}

}  // namespace

void RegisterMemoryBlock(const void* block, int32_t size) {
    if (block == nullptr || size < 0) return;
    // Dropping any earlier entry first keeps one entry per block, so registering a block again
    // replaces its old size.
    UnregisterMemoryBlock(block);
    Files().memoryBlocks.entries.push_back({block, size});
}

void UnregisterMemoryBlock(const void* block) {
    auto& entries = Files().memoryBlocks.entries;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].block == block) {
            // The last entry fills the freed slot, so order is not kept; lookups never depend on
            // it.
            entries[i] = entries.back();
            entries.pop_back();
            return;
        }
    }
}

BasicString MemoryFileName(const void* block, int32_t size) {
    char name[48];
    // "%8x" pads with spaces, not zeros: a size of 256 gives "     100", the dot falls at
    // character 14 and the address starts at 15. ReadHex skips the padding.
    std::snprintf(name, sizeof name, "mem://%8x.%8" PRIxPTR, static_cast<unsigned>(size),
                  reinterpret_cast<uintptr_t>(block));
    return BasicString(name);
}

bool IsMemoryFileName(TextView name) {
    return name.length >= 6 && std::memcmp(name.text, "mem://", 6) == 0;
}

int32_t MemoryFileSize(TextView name) {
    if (!IsMemoryFileName(name)) return 0;
    const uint64_t size = ReadHex(name, 6);
    // A saturated or oversized count gives 0, as a missing size does.
    return size > static_cast<uint64_t>(INT32_MAX) ? 0 : static_cast<int32_t>(size);
}

bool ResolveMemoryFileName(TextView name, const uint8_t*& block, int32_t& size) {
    if (!IsMemoryFileName(name) || name.length <= 15) return false;
    const uint64_t claimed = ReadHex(name, 6);
    const uint64_t address = ReadHex(name, 15);
    for (const auto& entry : Files().memoryBlocks.entries) {
        if (reinterpret_cast<uintptr_t>(entry.block) == address) {
            // A claimed size smaller than the registered one is accepted and reads only the
            // block's first bytes. Null blocks are never registered, so address 0 never resolves.
            if (claimed > static_cast<uint64_t>(entry.size)) return false;
            block = static_cast<const uint8_t*>(entry.block);
            size = static_cast<int32_t>(claimed);
            return true;
        }
    }
    return false;
}
