/*
 * Reads, sets, removes and lists the process's environment variables through the C library and
 * environ.
 */
#include "runtime/platform/os_environment.h"

#include <stdlib.h>
#include <unistd.h>

bool PlatformGetEnvironment(const char* name, std::string& value) {
    const char* found = ::getenv(name);
    if (found == nullptr) return false;
    // Copies the value, because a later setenv or unsetenv may invalidate the pointer getenv
    // returned.
    value = found;
    return true;
}

bool PlatformSetEnvironment(const char* name, const char* value) { return ::setenv(name, value, 1) == 0; }

bool PlatformRemoveEnvironment(const char* name) { return ::unsetenv(name) == 0; }

std::vector<std::string> PlatformEnvironmentEntries() {
    std::vector<std::string> entries;
    // Walks environ up to its null terminator; a null environ gives an empty list.
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) entries.emplace_back(*entry);
    return entries;
}
