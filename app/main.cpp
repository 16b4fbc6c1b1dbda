// MZAexport: converts animated MZW models into MZA text animation files.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/batch_command.h"
#include "runtime/files/data_pack.h"
#include "runtime/files/file_source.h"
#include "runtime/host/program_end.h"
#include "runtime/host/runtime_host.h"
#include "runtime/platform/os_files.h"

namespace {

// The usage text travels packed inside the executable (app/data/usage.txt).
std::string UsageText() {
    std::string text;
    BasicString name;
    if (LoadWholeFile(Host().generalResolver, "usage.txt", name, true)) {
        FileSource source;
        if (FileSourceOpen(source, name)) {
            char piece[256];
            int32_t got = 0;
            while ((got = FileSourceRead(source, piece, sizeof piece)) > 0) text.append(piece, static_cast<size_t>(got));
            FileSourceClose(source);
        }
    }
    ReleaseResolver(Host().generalResolver);
    if (text.empty()) text = "mzaexport: the usage text is missing from this executable\n";
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("mzaexport %s\n", MZ_VERSION);
        return 0;
    }
    const std::string executable = PlatformExecutablePath();
    SetDataPack(executable.c_str(), executable.c_str());
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(UsageText().c_str(), stdout);
        return kExitSuccess;
    }
    if (argc > 1 && std::strcmp(argv[1], "--batch") == 0) {
        BatchOptions options;
        std::string error;
        if (!ParseBatchOptions(argc - 2, argv + 2, options, error)) {
            std::fprintf(stderr, "mzaexport: %s\n\n%s", error.c_str(), UsageText().c_str());
            return kExitUsage;
        }
        const int status = RunBatchExport(options);
        ShutdownRuntime();
        return status;
    }
    std::fputs(UsageText().c_str(), stderr);
    return kExitUsage;
}
