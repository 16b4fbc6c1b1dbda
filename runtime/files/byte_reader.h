// Every binary decoder reads through here: checked reads of one field at a
// time from a FileSource, and whole pieces (a header, a table, a frame) that a
// memory source hands out without a copy, to be decoded with the loads of
// byte_order.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/files/byte_order.h"
#include "runtime/files/file_source.h"

// Checked reads at the source's position: false when the source ends before
// the value does (or fails). The value is then left as it was; the position
// stands after whatever bytes there were.
bool ReadExactly(FileSource& source, void* out, int32_t count);
bool ReadU8(FileSource& source, uint8_t& value);
bool ReadU16(FileSource& source, uint16_t& value);
bool ReadU32(FileSource& source, uint32_t& value);
bool ReadI32(FileSource& source, int32_t& value);
bool ReadF32(FileSource& source, float& value);
bool ReadF64(FileSource& source, double& value);

// The bytes beyond the position: a decoder checks the counts a file states
// against them before it makes room for what they count.
int64_t BytesLeft(const FileSource& source);

enum class ReadStatus { Ok, ReadError, NoMemory };

// Room for pieces read from disk; it grows to the largest piece read into it.
struct ReadScratch {
    uint8_t* data = nullptr;
    size_t size = 0;

    ReadScratch() = default;
    ReadScratch(const ReadScratch&) = delete;
    ReadScratch& operator=(const ReadScratch&) = delete;
    ~ReadScratch();
};

// The next count bytes: a pointer into a memory source's block (no copy), or
// the bytes read into scratch from a disk file. Valid until scratch takes
// another piece or the source closes. Null, with status set, when the source
// holds fewer (ReadError) or no room can be had for them (NoMemory).
const uint8_t* TakeBytes(FileSource& source, int64_t count, ReadScratch& scratch, ReadStatus& status);

// A whole file in memory: a memory source's own block (no copy), or a disk
// file read into scratch.
struct FileBytes {
    ReadScratch scratch;
    const uint8_t* data = nullptr;
    int32_t size = 0;
};
// False when the name is empty, cannot be opened or read.
bool ReadFileBytes(TextView path, FileBytes& bytes);
