/*
 * Checks, makes and removes paths and changes the current directory, each name first normalised
 * into an OS path. An empty or unnormalisable name fails without reaching the OS.
 */
#include "runtime/files/path_commands.h"

#include "runtime/files/file_source.h"
#include "runtime/platform/os_directories.h"
#include "runtime/platform/os_files.h"
#include "runtime/values/last_error.h"

namespace {

PathKind KindOf(TextView name) {
    OsPath path;
    // A name that NormalisePath refuses counts as missing, so IsFile and IsDirectory both answer
    // 0.
    if (name.length == 0 || !NormalisePath(name, path)) return PathKind::Missing;
    return PlatformPathKind(path.text);
}

}  // namespace

int32_t IsFile(TextView name) { return KindOf(name) == PathKind::File ? 1 : 0; }

int32_t IsDirectory(TextView name) { return KindOf(name) == PathKind::Directory ? 1 : 0; }

int32_t MakeDirectory(TextView name) {
    OsPath path;
    if (name.length == 0 || !NormalisePath(name, path)) return 0;
    return PlatformMakeDirectory(path.text) ? 1 : 0;
}

int32_t SlashPath(BasicString& path) {
    for (int32_t i = 0; i < path.length; ++i) {
        if (path.text[i] == '\\') path.text[i] = '/';
    }
    return path.length;
}

int32_t DeletePath(TextView name) {
    OsPath path;
    if (name.length == 0 || !NormalisePath(name, path)) return 0;
    return PlatformDeletePath(path.text) ? 1 : 0;
}

BasicString CurrentDirectory() {
    const std::string current = PlatformCurrentDirectory();
    BasicString text(current.c_str());
    if (current.empty()) return text;
    // The slash is appended only when it is missing, so a path that already ends in '/' is not
    // doubled.
    if (current.back() != '/') StringAppendChar(text, '/');
    return text;
}

int32_t ChangeDirectory(TextView name) {
    // The error is cleared first so that success leaves the last error at 0 rather than an older
    // code.
    ClearLastError();
    OsPath path;
    if (name.length > 0 && NormalisePath(name, path) && PlatformSetCurrentDirectory(path.text)) return 1;
    SetLastError(kErrorNoSuchFile);
    return 0;
}
