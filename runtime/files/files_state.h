// The files subsystem's own state: the eight file channels, the two data-pack
// resolvers and the memory blocks that may be read by name.
#pragma once

#include "runtime/files/data_pack.h"
#include "runtime/files/file_channels.h"
#include "runtime/files/memory_file.h"

struct FilesState {
    ChannelTable channels;
    DataPackResolver generalResolver;  // every loader and channel (memory mode)
    DataPackResolver mediaResolver;    // music and movies (temporary-file mode)
    MemoryBlockRegistry memoryBlocks;
};

// The state, made on first use: the batch converter and the tools use files
// without any program start. Made, it fills the end steps that close the
// channels and release the resolvers.
FilesState& Files();
