#include "runtime/files/file_channels.h"

#include "runtime/host/runtime_host.h"

void CloseAllChannels() {
    for (FileSource& slot : Host().channels.slots) FileSourceClose(slot);
}
