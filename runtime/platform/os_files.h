// Files and paths as the operating system sees them. Names given here are
// already in the OS's form ('/' separators).
#pragma once

#include <cstdint>
#include <string>

using PlatformFile = int;
inline constexpr PlatformFile kNoFile = -1;

enum class FileOpenMode {
    ReadExisting,    // an existing regular file, read access
    CreateAlways,    // a new empty file (an existing one is truncated), read and write access
    AppendExisting,  // open or create, write access, positioned at the end
};

enum class PathKind { Missing, File, Directory };

PlatformFile PlatformOpenFile(const char* path, FileOpenMode mode);
void PlatformCloseFile(PlatformFile file);
// Bytes read (0 at the end of the file), or -1 on an error.
int64_t PlatformReadFile(PlatformFile file, void* out, int64_t count);
// Bytes written, or -1 on an error.
int64_t PlatformWriteFile(PlatformFile file, const void* bytes, int64_t count);
// origin 0: from the start, 1: from the current position, 2: from the end. The
// new position, or -1 when it cannot be set (before the start, say).
int64_t PlatformSeekFile(PlatformFile file, int64_t offset, int origin);
// The size of an open file, or -1.
int64_t PlatformFileSize(PlatformFile file);

PathKind PlatformPathKind(const char* path);
bool PlatformDeleteFile(const char* path);
bool PlatformRemoveDirectory(const char* path);  // an empty directory
bool PlatformMakeDirectory(const char* path);
// Moves a file to a new name in the same file system, never replacing a file
// that already has that name; false when it exists or the move fails.
bool PlatformMoveFileNoReplace(const char* from, const char* to);
// Moves a file to a new name in the same file system; a file that has that
// name is replaced in one step (no moment without either).
bool PlatformMoveFileReplace(const char* from, const char* to);
// Creates a new empty file, under a name no file had, in the folder of target
// (so that it can be moved over target), for writing; its name goes to
// tempPath. kNoFile when none can be made there.
PlatformFile PlatformCreateFileBeside(const char* target, std::string& tempPath);
// Waits until the file's bytes are on the disk; false when they cannot be.
bool PlatformSyncFile(PlatformFile file);
// The full path of the running executable, '/' separated; empty if unknown.
std::string PlatformExecutablePath();
// The executable's folder, without a separator at its end; empty if unknown.
std::string PlatformExecutableFolder();
// Makes the directory the process's current directory.
bool PlatformSetCurrentDirectory(const char* path);
