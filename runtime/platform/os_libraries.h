// Shared libraries loaded while the program runs.
#pragma once

using PlatformLibrary = void*;

// Loads the library by file name (searched the system's way) or by path, with
// every reference resolved now; null when it cannot be loaded. Libraries stay
// loaded until the process ends.
PlatformLibrary PlatformOpenLibrary(const char* name);
// The address of the library's exported entry, or null.
void* PlatformFindEntry(PlatformLibrary library, const char* name);
