// MemoryFile: a block of memory addressed by a name, "mem://" + the size as
// hexadecimal in 8 characters + "." + the address as hexadecimal, that every
// reader accepts in place of a path.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/values/string_value.h"

// Blocks that may be read through a MemoryFile name. A name is only honoured
// for a block its owner registered: names come from programs and users, and a
// made-up address must never be read.
struct MemoryBlockRegistry {
    struct Entry {
        const void* block;
        int32_t size;
    };
    std::vector<Entry> entries;
};

void RegisterMemoryBlock(const void* block, int32_t size);
void UnregisterMemoryBlock(const void* block);

// "mem://%8x.%8x" of size and address (the address wider where addresses are).
BasicString MemoryFileName(const void* block, int32_t size);
// True when the first six characters are "mem://".
bool IsMemoryFileName(TextView name);
// The size written in the name (hexadecimal from character 6); 0 if none.
int32_t MemoryFileSize(TextView name);
// The block and size a name stands for; false unless the address is a
// registered block and the size does not exceed it.
bool ResolveMemoryFileName(TextView name, const uint8_t*& block, int32_t& size);
