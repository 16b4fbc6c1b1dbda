/*
 * Lists, removes and creates directories with POSIX calls, and uses std::filesystem for the
 * current directory and for creating chains of parents.
 */
#include "runtime/platform/os_directories.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

bool PlatformListDirectory(const char* path, std::vector<DirectoryEntry>& entries) {
    entries.clear();
    DIR* directory = ::opendir(path);
    if (directory == nullptr) return false;
    // The descriptor lets fstatat resolve each entry name relative to the open directory.
    const int fd = ::dirfd(directory);
    while (const dirent* entry = ::readdir(directory)) {
        DirectoryEntry item;
        item.name = entry->d_name;
        if (entry->d_type == DT_DIR) {
            item.directory = true;
        } else if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            // A link counts as what it leads to; a broken one as a file.
            struct stat info {};
            // fstatat with flags 0 follows links, so a link to a directory counts as one; a failed
            // stat leaves directory false.
            item.directory = ::fstatat(fd, entry->d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
        }
        entries.push_back(std::move(item));
    }
    ::closedir(directory);
    return true;
}

std::string PlatformCurrentDirectory() {
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    return error ? std::string() : current.string();
}

bool PlatformDeletePath(const char* path) {
    struct stat info {};
    // lstat does not follow a final link, so a link to a directory is unlinked rather than passed
    // to rmdir.
    if (::lstat(path, &info) != 0) return false;
    return S_ISDIR(info.st_mode) ? ::rmdir(path) == 0 : ::unlink(path) == 0;
}

bool PlatformMakeDirectories(const char* path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    // create_directories sets no error when the path already exists, so success is judged by
    // whether a directory is there afterwards; a file of that name gives false.
    return std::filesystem::is_directory(path, error);
}
