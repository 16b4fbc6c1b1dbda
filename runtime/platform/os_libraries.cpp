/*
 * Opens shared libraries and looks up their exported entries through the system's dynamic loader
 * (dlopen, dlsym).
 */
#include "runtime/platform/os_libraries.h"

#include <dlfcn.h>

PlatformLibrary PlatformOpenLibrary(const char* name) { return ::dlopen(name, RTLD_NOW | RTLD_LOCAL); }

void* PlatformFindEntry(PlatformLibrary library, const char* name) {
    if (library == nullptr) return nullptr;
    ::dlerror();  // forget an older failure
    return ::dlsym(library, name);
}
