/*
 * Wraps POSIX file descriptors as PlatformFile handles, with kNoFile standing for failure.
 * PlatformOpenFile accepts only regular files. Reads and writes loop in chunks and retry
 * interrupted calls until the count is done or the file ends. The other functions cover seeking,
 * sizes, path kinds, deletion, renames with and without replacement, and syncing. They also create
 * a uniquely named temporary file in the target's folder and report the executable's path.
 */
#include "runtime/platform/os_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <climits>
#include <string_view>
#include <utility>

namespace {

// Reads and writes of more than this go through in several calls.
constexpr int64_t kMaxChunk = int64_t{1} << 30;

}  // namespace

PlatformFile PlatformOpenFile(const char* path, FileOpenMode mode) {
    // Non-blocking only while opening: a FIFO given as a file name would
    // otherwise wait for a writer (or reader) forever before being refused.
    int flags = O_CLOEXEC | O_NONBLOCK;
    // Only CreateAlways also opens for reading. AppendExisting creates the file when it is
    // missing, and ReadExisting never creates one.
    switch (mode) {
        case FileOpenMode::ReadExisting: flags |= O_RDONLY; break;
        case FileOpenMode::CreateAlways: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
        case FileOpenMode::AppendExisting: flags |= O_WRONLY | O_CREAT; break;
    }
    int fd;
    do {
        // Mode 0666, less the process umask, applies only when a file is created.
        fd = ::open(path, flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return kNoFile;
    struct stat info {};
    // O_NONBLOCK is cleared again once the file is known to be regular, so later reads and writes
    // block as usual.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||  // directories, devices, pipes
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return kNoFile;
    }
    // Appending is one seek to the end at open rather than O_APPEND, so later seeks move the write
    // position freely.
    if (mode == FileOpenMode::AppendExisting && ::lseek(fd, 0, SEEK_END) < 0) {
        ::close(fd);
        return kNoFile;
    }
    return fd;
}

void PlatformCloseFile(PlatformFile file) {
    if (file != kNoFile) ::close(file);
}

int64_t PlatformReadFile(PlatformFile file, void* out, int64_t count) {
    int64_t done = 0;
    auto* bytes = static_cast<char*>(out);
    while (done < count) {
        const int64_t want = count - done < kMaxChunk ? count - done : kMaxChunk;
        const ssize_t got = ::read(file, bytes + done, static_cast<size_t>(want));
        // A partial read is followed by another for the rest; a read of 0 means end of file and
        // ends the loop with what has been read.
        if (got < 0) {
            if (errno == EINTR) continue;
            // An error after some bytes reports those bytes; -1 comes only when nothing was read.
            return done > 0 ? done : -1;
        }
        if (got == 0) break;
        done += got;
    }
    return done;
}

int64_t PlatformWriteFile(PlatformFile file, const void* bytes, int64_t count) {
    int64_t done = 0;
    const auto* from = static_cast<const char*>(bytes);
    while (done < count) {
        const int64_t want = count - done < kMaxChunk ? count - done : kMaxChunk;
        const ssize_t put = ::write(file, from + done, static_cast<size_t>(want));
        if (put < 0) {
            if (errno == EINTR) continue;
            return done > 0 ? done : -1;
        }
        // A short write continues from where it stopped; a count of 0 returns 0 without a call.
        done += put;
    }
    return done;
}

int64_t PlatformSeekFile(PlatformFile file, int64_t offset, int origin) {
    // Origin 0 is the start, 1 the current position, and any other value the end.
    const int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
    const off_t position = ::lseek(file, static_cast<off_t>(offset), whence);
    return position < 0 ? -1 : static_cast<int64_t>(position);
}

int64_t PlatformFileSize(PlatformFile file) {
    struct stat info {};
    if (::fstat(file, &info) != 0) return -1;
    return static_cast<int64_t>(info.st_size);
}

PathKind PlatformPathKind(const char* path) {
    struct stat info {};
    // stat follows links, so a link to a directory is Directory and a broken link is Missing;
    // anything else that exists, devices included, is File.
    if (::stat(path, &info) != 0) return PathKind::Missing;
    return S_ISDIR(info.st_mode) ? PathKind::Directory : PathKind::File;
}

bool PlatformDeleteFile(const char* path) { return ::unlink(path) == 0; }

bool PlatformRemoveDirectory(const char* path) { return ::rmdir(path) == 0; }

bool PlatformMakeDirectory(const char* path) { return ::mkdir(path, 0777) == 0; }

bool PlatformMoveFileNoReplace(const char* from, const char* to) {
    // Fails with EEXIST rather than overwrite when the name to exists.
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
    // Only EINVAL and ENOSYS mean the no-replace rename is unsupported; any other error, EEXIST
    // among them, is final.
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the no-replace rename: a hard link fails when the
    // name exists, then the old name goes.
    if (::link(from, to) != 0) return false;
    ::unlink(from);
    // True once the link exists, whatever unlink answered.
    return true;
}

bool PlatformMoveFileReplace(const char* from, const char* to) { return ::rename(from, to) == 0; }

PlatformFile PlatformCreateFileBeside(const char* target, std::string& tempPath) {
    const std::string_view name(target);
    const size_t slash = name.find_last_of('/');
    // The folder keeps its trailing slash, and a bare name gets "." plus a slash. A target
    // "out/a.txt" with pid 42 and counter 0 gives "out/.mz42-0.tmp".
    const std::string folder(slash == std::string_view::npos ? std::string_view(".") : name.substr(0, slash + 1));
    const std::string prefix = folder + (slash == std::string_view::npos ? "/" : "") + ".mz" +
                               std::to_string(::getpid()) + "-";
    // Shared by every call in the process, so the numbers keep rising across calls.
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = prefix + std::to_string(counter++) + ".tmp";
        int fd;
        do {
            // O_EXCL makes the open fail with EEXIST when the name exists, so an existing file is
            // never opened; only EEXIST leads to another attempt, up to 100 in all.
            fd = ::open(path.c_str(), O_CLOEXEC | O_RDWR | O_CREAT | O_EXCL, 0666);
        } while (fd < 0 && errno == EINTR);
        if (fd >= 0) {
            tempPath = std::move(path);
            return fd;
        }
        if (errno != EEXIST) break;
    }
    return kNoFile;
}

bool PlatformSyncFile(PlatformFile file) { return ::fsync(file) == 0; }

std::string PlatformExecutablePath() {
    char buffer[PATH_MAX];
    // readlink does not add a terminator, so the string is built from the length; 0 or -1 give an
    // empty path.
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) return {};
    return std::string(buffer, static_cast<size_t>(length));
}

std::string PlatformExecutableFolder() {
    const std::string path = PlatformExecutablePath();
    const size_t slash = path.find_last_of('/');
    // The folder without its trailing slash; a path with no slash gives an empty string.
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool PlatformSetCurrentDirectory(const char* path) { return ::chdir(path) == 0; }
