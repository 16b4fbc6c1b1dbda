/*
 * Gives one read interface over two kinds of source: a disk file opened by path, or a registered
 * memory block named by a MemoryFile name. FileSourceOpen sets either the handle or the memory
 * pointer, and the read and close calls branch on which one is set. FileSourceOpen calls
 * FileSourceClose first, which frees the handle, any owned copy and the read-ahead buffer, so a
 * source can be reopened without a close. For disk sources the logical position is kept apart from
 * the OS file pointer, and the two are brought back in line only when a read needs it. Reads
 * shorter than 4096 bytes go through a read-ahead buffer.
 */
#include "runtime/files/file_source.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "runtime/files/memory_file.h"

// The length must stay below kMaxNameBytes so that the terminator still fits. A zero byte inside
// the name is refused, because it would cut the OS path short. Backslashes become slashes, so
// "a\b.txt" becomes "a/b.txt".
bool NormalisePath(TextView name, OsPath& out) {
    if (name.length < 0 || name.length >= kMaxNameBytes) return false;
    if (std::memchr(name.text, 0, static_cast<size_t>(name.length)) != nullptr) return false;
    for (int32_t i = 0; i < name.length; ++i) out.text[i] = name.text[i] == '\\' ? '/' : name.text[i];
    out.text[name.length] = 0;
    return true;
}

bool FileSourceIsOpen(const FileSource& source) { return source.handle != kNoFile || source.memory != nullptr; }

bool FileSourceOpen(FileSource& source, TextView name) {
    FileSourceClose(source);
    if (IsMemoryFileName(name)) {
        const uint8_t* block = nullptr;
        int32_t size = 0;
        if (!ResolveMemoryFileName(name, block, size)) return false;
        source.memory = block;
        source.size = size;
        return true;
    }
    OsPath path;
    if (name.length == 0 || !NormalisePath(name, path)) return false;
    const PlatformFile file = PlatformOpenFile(path.text, FileOpenMode::ReadExisting);
    if (file == kNoFile) return false;
    const int64_t size = PlatformFileSize(file);
    // Sizes and positions are int32_t, so a larger file cannot be opened.
    if (size < 0 || size > INT32_MAX) {
        PlatformCloseFile(file);
        return false;
    }
    source.handle = file;
    source.size = static_cast<int32_t>(size);
    return true;
}

bool FileSourceKeepCopy(FileSource& source) {
    // A disk source, or a source that already owns its copy, needs nothing more.
    if (source.memory == nullptr || source.ownedBlock != nullptr) return true;
    // One byte more than needed, so that an empty block still has an address.
    auto* copy = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(source.size) + 1));
    if (copy == nullptr) return false;
    std::memcpy(copy, source.memory, static_cast<size_t>(source.size));
    source.ownedBlock = copy;
    source.memory = copy;
    return true;
}

namespace {

constexpr int32_t kReadAhead = 4096;

// An OS read at the source's position; the bytes read, or -1.
int32_t ReadFromDisk(FileSource& source, uint8_t* out, int32_t count) {
    // A seek only moves source.position, so the OS pointer is moved here, just before the read
    // that needs it.
    if (source.osPosition != source.position) {
        if (PlatformSeekFile(source.handle, source.position, 0) != source.position) return -1;
        source.osPosition = source.position;
    }
    const int64_t got = PlatformReadFile(source.handle, out, count);
    if (got < 0) return -1;
    source.osPosition += static_cast<int32_t>(got);
    return static_cast<int32_t>(got);
}

int32_t ReadDisk(FileSource& source, uint8_t* out, int32_t count) {
    int32_t done = 0;
    const int64_t aheadEnd = int64_t{source.aheadPosition} + source.aheadCount;
    // Example: the window holds bytes 0 to 4095, the position is 4000 and the count is 200. The
    // buffer gives 96 bytes, and the 104 still wanted are read by a refill that starts at 4096.
    if (source.position >= source.aheadPosition && source.position < aheadEnd) {
        const int32_t take = static_cast<int32_t>(std::min<int64_t>(count, aheadEnd - source.position));
        std::memcpy(out, source.readAhead + (source.position - source.aheadPosition), static_cast<size_t>(take));
        source.position += take;
        done = take;
    }
    if (done == count) return done;
    // A request smaller than the buffer refills it; a larger one reads straight into out.
    if (count - done < kReadAhead) {
        if (source.readAhead == nullptr) source.readAhead = static_cast<uint8_t*>(std::malloc(kReadAhead));
        if (source.readAhead != nullptr) {
            const int32_t got = ReadFromDisk(source, source.readAhead, kReadAhead);
            // Bytes already copied from the window still count, so a failed refill after them is
            // not reported as an error.
            if (got < 0) return done > 0 ? done : -1;
            source.aheadPosition = source.position;
            source.aheadCount = got;
            const int32_t take = std::min(count - done, got);
            std::memcpy(out + done, source.readAhead, static_cast<size_t>(take));
            source.position += take;
            return done + take;
        }
    }
    const int32_t got = ReadFromDisk(source, out + done, count - done);
    if (got < 0) return done > 0 ? done : -1;
    source.position += got;
    return done + got;
}

}  // namespace

int32_t FileSourceRead(FileSource& source, void* out, int32_t count) {
    if (count < 0) return -1;
    if (source.handle != kNoFile) return ReadDisk(source, static_cast<uint8_t*>(out), count);
    if (source.memory == nullptr) return -1;
    const int64_t left = int64_t{source.size} - source.position;
    // At or past the end, a memory read gives 0 bytes rather than -1.
    if (left <= 0) return 0;
    const int32_t take = left < count ? static_cast<int32_t>(left) : count;
    std::memcpy(out, source.memory + source.position, static_cast<size_t>(take));
    source.position += take;
    return take;
}

bool FileSourceSeek(FileSource& source, int64_t position) {
    // The OS file pointer follows at the next read.
    if (!FileSourceIsOpen(source) || position < 0 || position > source.size) return false;
    source.position = static_cast<int32_t>(position);
    return true;
}

void FileSourceClose(FileSource& source) {
    PlatformCloseFile(source.handle);
    std::free(source.ownedBlock);
    std::free(source.readAhead);
    source = FileSource{};
}
