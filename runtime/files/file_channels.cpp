#include "runtime/files/file_channels.h"

#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>

#include "runtime/files/byte_order.h"
#include "runtime/files/data_pack.h"
#include "runtime/files/files_state.h"
#include "runtime/files/memory_file.h"
#include "runtime/host/program_end.h"
#include "runtime/platform/os_files.h"
#include "runtime/values/last_error.h"
#include "runtime/values/number_convert.h"
#include "runtime/values/number_text.h"

namespace {

// Disk reads of a line come in pieces of this many bytes.
constexpr int32_t kLinePiece = 64;

// Sets the code (with the current source line) and ends the program. Returns
// only while the end is already under way; the caller then leaves a safe result.
void Fail(int32_t code) {
    SetLastError(code);
    EndProgram();
}

// The slot of a channel number; null after a bad number (code 7).
FileSource* CheckedSlot(uint32_t channel) {
    if (channel >= kChannelCount) {
        Fail(kErrorOutOfMemory);
        return nullptr;
    }
    return &Files().channels.slots[channel];
}

// Reads count bytes at the slot's position. A disk read succeeds only when all
// of them arrive. A memory read succeeds while the position is within the
// block; bytes past its end read as zero. Seeks are not clamped, so a position
// before the start (or, on disk, at the end of the 32-bit range) fails here
// instead of reading outside the data.
bool ReadFromSlot(FileSource& slot, uint8_t* out, int32_t count) {
    if (slot.position < 0) return false;
    if (slot.handle != kNoFile) {
        if (int64_t{slot.position} + count > INT32_MAX) return false;
        const int64_t got = PlatformReadFile(slot.handle, out, count);
        if (got > 0) slot.position += static_cast<int32_t>(got);
        return got == count;
    }
    if (slot.memory == nullptr) return false;
    const int64_t left = int64_t{slot.size} - slot.position;
    if (left < 0) return false;
    const int32_t take = left < count ? static_cast<int32_t>(left) : count;
    std::memcpy(out, slot.memory + slot.position, static_cast<size_t>(take));
    std::memset(out + take, 0, static_cast<size_t>(count - take));
    slot.position += take;
    return true;
}

// A fixed-size value of count (at most 8) bytes, zero-extended; 0 after a failure.
uint64_t ReadValue(uint32_t channel, int32_t count) {
    uint8_t bytes[8] = {};  // the bytes beyond count stay 0
    FileSource* slot = CheckedSlot(channel);
    if (slot == nullptr) return 0;
    if (!ReadFromSlot(*slot, bytes, count)) {
        Fail(kErrorNoSuchFile);
        return 0;
    }
    return LoadU64(bytes);
}

// Where a line read stopped: the text's length, the bytes consumed, and
// whether a line end (or the end of the data) closed the line.
struct LineSpan {
    int32_t length;
    int32_t consumed;
    bool ended;
};

// Reads from disk in pieces of at most 64 bytes, at most kChannelLineMax in
// all, then gives back what lies beyond the '\n'. The end of the file closes
// a line like a '\n' does, also right after a full piece.
bool ReadDiskLine(FileSource& slot, char* line, LineSpan& span) {
    if (int64_t{slot.position} + kChannelLineMax > INT32_MAX) return false;
    int32_t total = 0;
    span = {kChannelLineMax, kChannelLineMax, false};
    while (total < kChannelLineMax) {
        const int32_t want = kChannelLineMax - total < kLinePiece ? kChannelLineMax - total : kLinePiece;
        const int64_t got = PlatformReadFile(slot.handle, line + total, want);
        if (got < 0 || (got == 0 && total == 0)) return false;
        const void* lineEnd = std::memchr(line + total, '\n', static_cast<size_t>(got));
        total += static_cast<int32_t>(got);
        if (lineEnd != nullptr) {
            const auto at = static_cast<int32_t>(static_cast<const char*>(lineEnd) - line);
            span = {at, at + 1, true};
            break;
        }
        if (got < want) {
            span = {total, total, true};
            break;
        }
    }
    if (total > span.consumed && PlatformSeekFile(slot.handle, span.consumed - total, 1) < 0) return false;
    slot.position += span.consumed;
    return true;
}

// The same line from a memory block, which is never modified.
bool ReadMemoryLine(FileSource& slot, char* line, LineSpan& span) {
    const int64_t left = int64_t{slot.size} - slot.position;
    if (left <= 0) return false;
    const int32_t window = left < kChannelLineMax ? static_cast<int32_t>(left) : kChannelLineMax;
    const uint8_t* from = slot.memory + slot.position;
    const void* lineEnd = std::memchr(from, '\n', static_cast<size_t>(window));
    if (lineEnd != nullptr) {
        const auto at = static_cast<int32_t>(static_cast<const uint8_t*>(lineEnd) - from);
        span = {at, at + 1, true};
    } else {
        span = {window, window, window < kChannelLineMax};
    }
    std::memcpy(line, from, static_cast<size_t>(span.length));
    slot.position += span.consumed;
    return true;
}

// One line into line (kChannelLineMax + 1 bytes), without its line end and cut
// at a zero byte; its length, or -1 when there is none to read.
int32_t ReadLineFromSlot(FileSource& slot, char* line) {
    if (slot.position < 0) return -1;
    LineSpan span{};
    if (slot.handle != kNoFile) {
        if (!ReadDiskLine(slot, line, span)) return -1;
    } else if (slot.memory == nullptr || !ReadMemoryLine(slot, line, span)) {
        return -1;
    }
    int32_t length = span.length;
    if (span.ended && length > 0 && line[length - 1] == '\r') --length;
    line[length] = 0;
    return static_cast<int32_t>(std::strlen(line));
}

// Writes count bytes to a disk slot; false (and the end) otherwise.
bool WriteToChannel(uint32_t channel, const void* bytes, int32_t count) {
    FileSource* slot = CheckedSlot(channel);
    if (slot == nullptr) return false;
    if (slot->handle == kNoFile || (count > 0 && PlatformWriteFile(slot->handle, bytes, count) != count)) {
        Fail(kErrorNoSuchFile);
        return false;
    }
    return true;
}

void WriteValue(uint32_t channel, uint64_t value, int32_t count) {
    uint8_t bytes[8];
    StoreU64(bytes, value);  // the low count bytes come first
    WriteToChannel(channel, bytes, count);
}

// IEEE narrowing: values beyond the single range after rounding become
// infinities (the plain conversion leaves them undefined).
float NarrowToSingle(double value) {
    constexpr double kOverflow = static_cast<double>(FLT_MAX) + 0x1p103;  // FLT_MAX + half an ulp
    if (std::isnan(value) || std::fabs(value) < kOverflow) return static_cast<float>(value);
    return value > 0 ? HUGE_VALF : -HUGE_VALF;
}

bool OpenForReading(FileSource& slot, TextView name) {
    if (IsMemoryFileName(name)) {
        // The name is the block's address: there is nothing to look up on disk or in the pack.
        if (!FileSourceOpen(slot, name)) {
            SetLastError(kErrorNoSuchFile);
            return false;
        }
    } else {
        BasicString resolved;
        if (!LoadWholeFile(Files().generalResolver, name, resolved, true)) SetLastError(kErrorNoSuchFile);
        // A name the resolver yields but the OS refuses keeps the code as it is.
        if (resolved.length == 0 || !FileSourceOpen(slot, resolved)) return false;
    }
    // The resolver frees its block at its next call, and a program may free a
    // block it registered: the channel reads from its own copy.
    if (!FileSourceKeepCopy(slot)) {
        FileSourceClose(slot);
        SetLastError(kErrorOutOfMemory);
        return false;
    }
    return true;
}

bool OpenForWriting(FileSource& slot, TextView name, bool replace) {
    OsPath path;
    if (name.length == 0 || IsMemoryFileName(name) || !NormalisePath(name, path)) return false;
    if (replace) {
        // Whatever stands at the name goes first: the old file, or an empty
        // directory of that name.
        if (PlatformPathKind(path.text) == PathKind::File) {
            PlatformDeleteFile(path.text);
        } else {
            PlatformRemoveDirectory(path.text);
        }
    }
    slot.handle = PlatformOpenFile(path.text, replace ? FileOpenMode::CreateAlways : FileOpenMode::AppendExisting);
    return slot.handle != kNoFile;
}

}  // namespace

bool ChannelOpen(uint32_t channel, TextView name, int32_t mode) {
    ClearLastError();
    if (channel >= kChannelCount) {
        SetLastError(kErrorOutOfMemory);  // opening never ends the program
        return false;
    }
    FileSource& slot = Files().channels.slots[channel];
    FileSourceClose(slot);
    if (mode > 0) return OpenForReading(slot, name);
    if (!OpenForWriting(slot, name, mode == 0)) {
        SetLastError(kErrorNoSuchFile);
        return false;
    }
    return true;
}

void ChannelClose(uint32_t channel) {
    FileSource* slot = CheckedSlot(channel);
    if (slot == nullptr) return;
    FileSourceClose(*slot);
    ClearLastError();
}

int32_t FileLengthByName(TextView name) {
    ClearLastError();
    if (IsMemoryFileName(name)) return MemoryFileSize(name);
    FileSource probe;
    if (!FileSourceOpen(probe, name)) {
        SetLastError(kErrorNoSuchFile);
        return 0;
    }
    const int32_t size = probe.size;
    FileSourceClose(probe);
    return size;
}

void CloseAllChannels() {
    for (FileSource& slot : Files().channels.slots) FileSourceClose(slot);
}

bool ChannelAtEnd(uint32_t channel) {
    const FileSource* slot = CheckedSlot(channel);
    return slot == nullptr || slot->position >= slot->size;
}

int32_t ChannelPosition(uint32_t channel) {
    const FileSource* slot = CheckedSlot(channel);
    return slot == nullptr ? 0 : slot->position;
}

void ChannelSeek(uint32_t channel, int32_t offset, int32_t origin) {
    FileSource* slot = CheckedSlot(channel);
    if (slot == nullptr || !FileSourceIsOpen(*slot)) return;  // a closed slot keeps its zero position
    const int64_t base = origin == 0 ? 0 : origin > 0 ? slot->position : slot->size;
    slot->position = TruncateToInt(static_cast<double>(base + offset));  // 33 bits: exact as a double
    if (slot->handle != kNoFile) PlatformSeekFile(slot->handle, offset, origin == 0 ? 0 : origin > 0 ? 1 : 2);
}

double ChannelReadInt8(uint32_t channel) { return static_cast<int8_t>(ReadValue(channel, 1)); }
double ChannelReadUInt8(uint32_t channel) { return static_cast<uint8_t>(ReadValue(channel, 1)); }
double ChannelReadInt16(uint32_t channel) { return static_cast<int16_t>(ReadValue(channel, 2)); }
double ChannelReadUInt16(uint32_t channel) { return static_cast<uint16_t>(ReadValue(channel, 2)); }
double ChannelReadInt32(uint32_t channel) { return static_cast<int32_t>(ReadValue(channel, 4)); }
double ChannelReadUInt32(uint32_t channel) { return static_cast<int32_t>(ReadValue(channel, 4)); }

double ChannelReadFloat32(uint32_t channel) {
    return std::bit_cast<float>(static_cast<uint32_t>(ReadValue(channel, 4)));
}

double ChannelReadFloat64(uint32_t channel) { return std::bit_cast<double>(ReadValue(channel, 8)); }

BasicString ChannelReadBytes(uint32_t channel, int32_t count) {
    BasicString result;
    if (count <= 0) return result;
    FileSource* slot = CheckedSlot(channel);
    if (slot == nullptr) return result;
    if (!FileSourceIsOpen(*slot)) {  // before making room for the bytes
        Fail(kErrorNoSuchFile);
        return result;
    }
    if (!StringReserve(result, count, false)) return result;
    if (!ReadFromSlot(*slot, reinterpret_cast<uint8_t*>(result.text), count)) {
        StringRelease(result);
        Fail(kErrorNoSuchFile);
        return result;
    }
    result.text[count] = 0;
    result.length = count;
    return result;
}

BasicString ChannelReadLine(uint32_t channel) {
    BasicString result;
    FileSource* slot = CheckedSlot(channel);
    if (slot == nullptr) return result;
    char line[kChannelLineMax + 1];
    const int32_t length = ReadLineFromSlot(*slot, line);
    if (length < 0) {
        Fail(kErrorNoSuchFile);
        return result;
    }
    StringAppend(result, TextView(line, length));
    return result;
}

double ChannelReadLineNumber(uint32_t channel) { return TextToNumber(ChannelReadLine(channel)); }

int32_t ChannelReadLineInteger(uint32_t channel) { return TextToInt(ChannelReadLine(channel)); }

void ChannelWriteInt8(uint32_t channel, int32_t value) { WriteValue(channel, static_cast<uint32_t>(value), 1); }
void ChannelWriteUInt8(uint32_t channel, int32_t value) { WriteValue(channel, static_cast<uint32_t>(value), 1); }
void ChannelWriteInt16(uint32_t channel, int32_t value) { WriteValue(channel, static_cast<uint32_t>(value), 2); }
void ChannelWriteUInt16(uint32_t channel, int32_t value) { WriteValue(channel, static_cast<uint32_t>(value), 2); }
void ChannelWriteInt32(uint32_t channel, int32_t value) { WriteValue(channel, static_cast<uint32_t>(value), 4); }
void ChannelWriteUInt32(uint32_t channel, int32_t value) { WriteValue(channel, static_cast<uint32_t>(value), 4); }

void ChannelWriteFloat32(uint32_t channel, double value) {
    WriteValue(channel, std::bit_cast<uint32_t>(NarrowToSingle(value)), 4);
}

void ChannelWriteFloat64(uint32_t channel, double value) { WriteValue(channel, std::bit_cast<uint64_t>(value), 8); }

void ChannelWriteBytes(uint32_t channel, TextView text) {
    WriteToChannel(channel, text.text, text.length > 0 ? text.length : 0);
}

void ChannelWriteLine(uint32_t channel, TextView text) {
    if (!WriteToChannel(channel, text.text, text.length > 0 ? text.length : 0)) return;
    WriteToChannel(channel, "\r\n", 2);
}
