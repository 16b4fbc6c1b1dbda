// The data pack: a file (by default the executable itself) whose tail carries a
// directory of LZO1X-compressed entries. LoadWholeFile turns any name into
// something readable: the disk file itself, or a packed entry unpacked into a
// MemoryFile or a temporary file.
#pragma once

#include <cstdint>

#include "runtime/values/string_value.h"

struct DataPackResolver {
    bool enabled = true;          // names not found on disk are looked up in the pack
    BasicString packPath;         // path or MemoryFile name of the pack; empty: no pack
    BasicString lastTempFile;     // made by the previous call in temporary-file mode
    uint8_t* lastBlock = nullptr; // handed out by the previous call in memory mode
    int32_t spare = 0;
};

// The two resolvers belong to the files state (files_state.h): the general one
// serves every loader and channel (memory mode), the media one music and
// movies (temporary-file mode).

// On return result holds the name to read: the name itself (found on disk, or
// the pack is disabled or unusable), a MemoryFile name or a temporary file path
// (found in the pack), or "" (searched and not found). True when found.
bool LoadWholeFile(DataPackResolver& resolver, TextView name, BasicString& result, bool inMemory);
// Enables both resolvers again, releases their previous results and sets their packs.
void SetDataPack(TextView generalPack, TextView mediaPack);
// Frees the last block and deletes the last temporary file.
void ReleaseResolver(DataPackResolver& resolver);
