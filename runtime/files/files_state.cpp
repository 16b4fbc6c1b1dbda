/*
 * Keeps the files subsystem's state behind Files(), which makes it on first call and registers the
 * end steps that close every channel and release both data-pack resolvers.
 */
#include "runtime/files/files_state.h"

#include "runtime/host/program_end.h"
#include "runtime/host/runtime_host.h"

namespace {

void ReleaseResolvers() {
    FilesState& files = *Host().files;
    ReleaseResolver(files.generalResolver);
    ReleaseResolver(files.mediaResolver);
}

void StartFiles() {
    Host().files = new FilesState();
    SetEndStep(EndStep::Channels, CloseAllChannels);
    SetEndStep(EndStep::Resolvers, ReleaseResolvers);
}

}  // namespace

FilesState& Files() {
    if (Host().files == nullptr) StartFiles();
    return *Host().files;
}
