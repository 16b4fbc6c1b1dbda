/*
 * Puts a finished file written beside a target in the target's place, or deletes it.
 * Short-circuiting means an incomplete file never touches the target.
 */
#include "runtime/files/replace_file.h"

#include "runtime/platform/os_files.h"

bool ReplaceWithFileBeside(const std::string& temporary, const char* target, bool complete) {
    const bool placed = complete &&
                        (PlatformPathKind(target) != PathKind::Directory || PlatformRemoveDirectory(target)) &&
                        PlatformMoveFileReplace(temporary.c_str(), target);
    if (!placed) PlatformDeleteFile(temporary.c_str());
    return placed;
}
