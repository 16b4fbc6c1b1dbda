// FileSource: an open disk file or memory block with its size and position,
// behind the file channels and the loaders' readers.
#pragma once

#include <cstdint>

#include "runtime/platform/os_files.h"
#include "runtime/values/string_value.h"

// A name's buffer, terminator included: names are at most 1023 bytes.
inline constexpr int32_t kMaxNameBytes = 1024;

struct OsPath {
    char text[kMaxNameBytes];
};

// The name as the OS takes it: '\' and '/' both separate, '/' reaches the OS.
// False for names of kMaxNameBytes or more, or with a zero byte inside.
bool NormalisePath(TextView name, OsPath& out);

struct FileSource {
    PlatformFile handle = kNoFile;    // set for a disk file
    const uint8_t* memory = nullptr;  // set for a MemoryFile
    int32_t size = 0;                 // bytes; the file size at open time for a disk file read
    int32_t position = 0;             // shadow position in bytes
    uint8_t* ownedBlock = nullptr;    // the source's own copy of memory bytes, freed on close

    // Small disk reads go through a read-ahead block, so that byte-wise readers
    // do not cost a system call per byte. The OS file pointer then stands where
    // the last OS read ended, not at position: code that moves the handle
    // itself (the file channels) never mixes with FileSourceRead.
    uint8_t* readAhead = nullptr;
    int32_t aheadPosition = 0;  // file position of readAhead[0]
    int32_t aheadCount = 0;     // bytes held
    int32_t osPosition = 0;     // where the OS file pointer stands
};

bool FileSourceIsOpen(const FileSource& source);
// Opens an existing disk file or a MemoryFile for reading. Disk files of 2 GiB
// and more are refused (sizes and positions are 32-bit).
bool FileSourceOpen(FileSource& source, TextView name);
// Makes a memory source read from its own copy of the bytes, so that the
// block's owner may free the original while the source stays open.
bool FileSourceKeepCopy(FileSource& source);
// Reads up to count bytes; the number read (0 at the end), or -1 on an error
// or a closed source. The position moves by the number read.
int32_t FileSourceRead(FileSource& source, void* out, int32_t count);
// Moves to an absolute position within 0 to size; false outside.
bool FileSourceSeek(FileSource& source, int64_t position);
void FileSourceClose(FileSource& source);
