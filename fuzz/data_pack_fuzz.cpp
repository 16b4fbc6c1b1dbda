// Fuzzes the data-pack reader: the input is a pack in memory, looked up
// through its MemoryFile name in both delivery modes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "runtime/files/data_pack.h"
#include "runtime/files/file_source.h"
#include "runtime/files/memory_file.h"
#include "runtime/host/runtime_host.h"

namespace {

// Names the seed packs hold, in the forms loaders ask for them, and some they do not hold.
const char* const kNames[] = {"a.txt", "Media/smalfont.png", "usage.txt", "b.bin", "..", "missing.dat"};

void ReadAll(const BasicString& name) {
    FileSource source;
    if (!FileSourceOpen(source, name)) return;
    uint8_t piece[4096];
    while (FileSourceRead(source, piece, sizeof piece) > 0) {
    }
    FileSourceClose(source);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Temporary-file mode writes its files here, away from the user's temporary folder.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "mz-data-pack-fuzz";
    std::filesystem::create_directories(dir);
    setenv("TMPDIR", dir.c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1u << 20) return 0;
    // An exact-size heap copy, so that any read past the pack is caught.
    const std::vector<uint8_t> pack(data, data + size);
    const auto packSize = static_cast<int32_t>(size);
    RegisterMemoryBlock(pack.data(), packSize);
    const BasicString packName = MemoryFileName(pack.data(), packSize);
    SetDataPack(packName, packName);

    RuntimeHost& host = Host();
    BasicString result;
    for (const char* name : kNames) {
        if (LoadWholeFile(host.generalResolver, name, result, true)) ReadAll(result);
        if (LoadWholeFile(host.mediaResolver, name, result, false)) ReadAll(result);
        // A disabled resolver stays disabled until the pack is set again.
        if (!host.generalResolver.enabled) SetDataPack(packName, packName);
    }
    ReleaseResolver(host.generalResolver);
    ReleaseResolver(host.mediaResolver);
    UnregisterMemoryBlock(pack.data());
    return 0;
}
