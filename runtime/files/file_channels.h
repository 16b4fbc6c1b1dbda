// Numbered file channels: eight slots that programs open on a name for reading,
// writing or appending, then read, write, seek and close by number.
#pragma once

#include <cstdint>

#include "runtime/files/file_source.h"

inline constexpr uint32_t kChannelCount = 8;

struct ChannelTable {
    FileSource slots[kChannelCount];
};

// Closes all eight channels (at the program end).
void CloseAllChannels();
