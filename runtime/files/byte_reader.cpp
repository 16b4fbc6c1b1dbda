/*
 * Checked reads on top of FileSource: each fixed-size reader pulls sizeof(T) bytes through
 * ReadExactly and decodes them with a little-endian load from byte_order.h. TakeBytes hands out
 * larger pieces, as a pointer into a memory source's block or as bytes copied into a caller's
 * ReadScratch. ReadFileBytes uses TakeBytes to fetch a whole file.
 */
#include "runtime/files/byte_reader.h"

#include <cstdlib>

namespace {

template <typename T, T (*Load)(const uint8_t*)>
bool ReadValue(FileSource& source, T& value) {
    // Decoding from a local array rather than writing into value keeps value unchanged when the
    // read comes up short.
    uint8_t bytes[sizeof(T)];
    if (!ReadExactly(source, bytes, sizeof(T))) return false;
    value = Load(bytes);
    return true;
}

}  // namespace

bool ReadExactly(FileSource& source, void* out, int32_t count) {
    return FileSourceRead(source, out, count) == count;
}

bool ReadU8(FileSource& source, uint8_t& value) { return ReadValue<uint8_t, LoadU8>(source, value); }
bool ReadU16(FileSource& source, uint16_t& value) { return ReadValue<uint16_t, LoadU16>(source, value); }
bool ReadU32(FileSource& source, uint32_t& value) { return ReadValue<uint32_t, LoadU32>(source, value); }
bool ReadI32(FileSource& source, int32_t& value) { return ReadValue<int32_t, LoadI32>(source, value); }
bool ReadF32(FileSource& source, float& value) { return ReadValue<float, LoadF32>(source, value); }
bool ReadF64(FileSource& source, double& value) { return ReadValue<double, LoadF64>(source, value); }

int64_t BytesLeft(const FileSource& source) { return int64_t{source.size} - source.position; }

ReadScratch::~ReadScratch() { std::free(data); }

const uint8_t* TakeBytes(FileSource& source, int64_t count, ReadScratch& scratch, ReadStatus& status) {
    static const uint8_t kNothing = 0;
    // Counts are checked against the bytes left before any allocation, so a count stated in a file
    // cannot ask for more memory than the file holds.
    if (count < 0 || count > BytesLeft(source)) {
        status = ReadStatus::ReadError;
        return nullptr;
    }
    // A non-null address for zero bytes lets callers tell an empty piece from a failure.
    if (count == 0) return &kNothing;
    if (source.memory != nullptr) {
        const uint8_t* bytes = source.memory + source.position;
        FileSourceSeek(source, int64_t{source.position} + count);
        return bytes;
    }
    // Scratch only grows. On a failed malloc its size drops to 0, matching its null data.
    if (static_cast<size_t>(count) > scratch.size) {
        std::free(scratch.data);
        scratch.data = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(count)));
        scratch.size = scratch.data != nullptr ? static_cast<size_t>(count) : 0;
        if (scratch.data == nullptr) {
            status = ReadStatus::NoMemory;
            return nullptr;
        }
    }
    // The cast cannot truncate: count is at most BytesLeft, which the int32_t size bounds.
    if (!ReadExactly(source, scratch.data, static_cast<int32_t>(count))) {
        status = ReadStatus::ReadError;  // the file shrank since it was opened
        return nullptr;
    }
    return scratch.data;
}

bool ReadFileBytes(TextView path, FileBytes& bytes) {
    if (path.length <= 0) return false;
    FileSource source;
    if (!FileSourceOpen(source, path)) return false;
    ReadStatus status = ReadStatus::Ok;
    const int32_t size = source.size;
    bytes.data = TakeBytes(source, size, bytes.scratch, status);
    bytes.size = bytes.data != nullptr ? size : 0;
    FileSourceClose(source);  // a memory source's block belongs to its owner and stays
    return bytes.data != nullptr;
}
