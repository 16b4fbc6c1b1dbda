// Directories as the operating system sees them: listing, the current
// directory, and removal of a single name.
#pragma once

#include <string>
#include <vector>

struct DirectoryEntry {
    std::string name;
    bool directory = false;  // a directory, or a symbolic link that leads to one
};

// Every entry of the directory, "." and ".." included, in the order the file
// system gives them; false when the directory cannot be read.
bool PlatformListDirectory(const char* path, std::vector<DirectoryEntry>& entries);
// The process's current directory without a trailing '/' (except "/" itself);
// empty when the OS cannot tell (it was removed, say).
std::string PlatformCurrentDirectory();
// Removes the name itself: a symbolic link is removed as a link, whatever it
// leads to, and a directory only when it is empty. False when nothing was removed.
bool PlatformDeletePath(const char* path);
// Makes the directory and any missing parents; true when it exists afterwards.
bool PlatformMakeDirectories(const char* path);
