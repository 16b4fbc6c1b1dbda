// Fuzzes the data-pack reader: the input is a pack in memory, looked up
// through its MemoryFile name in both delivery modes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "runtime/files/data_pack.h"
#include "runtime/files/file_source.h"
#include "runtime/files/files_state.h"
#include "runtime/files/memory_file.h"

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
    const RegisteredBlock pack(data, size);
    const BasicString& packName = pack.Name();
    SetDataPack(packName, packName);

    FilesState& files = Files();
    BasicString result;
    for (const char* name : kNames) {
        if (LoadWholeFile(files.generalResolver, name, result, true)) ReadAll(result);
        if (LoadWholeFile(files.mediaResolver, name, result, false)) ReadAll(result);
        // A disabled resolver stays disabled until the pack is set again.
        if (!files.generalResolver.enabled) SetDataPack(packName, packName);
    }
    ReleaseResolver(files.generalResolver);
    ReleaseResolver(files.mediaResolver);
    return 0;
}
