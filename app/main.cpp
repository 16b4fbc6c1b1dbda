// MZAexport: converts animated MZW models into MZA text animation files.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/batch_command.h"
#include "app/converter_form.h"
#include "runtime/files/files_state.h"
#include "runtime/files/file_source.h"
#include "runtime/host/program_end.h"
#include "runtime/host/runtime_host.h"
#include "runtime/platform/os_files.h"

namespace {

// The usage text travels packed inside the executable (app/data/usage.txt).
std::string UsageText() {
    std::string text;
    BasicString name;
    if (LoadWholeFile(Files().generalResolver, "usage.txt", name, true)) {
        FileSource source;
        if (FileSourceOpen(source, name)) {
            char piece[256];
            int32_t got = 0;
            while ((got = FileSourceRead(source, piece, sizeof piece)) > 0) text.append(piece, static_cast<size_t>(got));
            FileSourceClose(source);
        }
    }
    if (text.empty()) text = "mzaexport: the usage text is missing from this executable\n";
    return text;
}

int RunCommandLine(int argc, char** argv) {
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
        return RunBatchExport(options);
    }
    std::fputs(UsageText().c_str(), stderr);
    return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("mzaexport %s\n", MZ_VERSION);
        return 0;
    }
    // Without arguments: the form, in a window.
    if (argc == 1) RunProgram(argc, argv, ConverterProgram());
    // The executable carries its own data pack. The command line ends through
    // the normal program end (files closed, resolvers released), with its
    // status as the exit code and without the "exit" line a window program
    // prints.
    const std::string executable = PlatformExecutablePath();
    SetDataPack(executable.c_str(), executable.c_str());
    RuntimeHost& host = Host();
    host.announceExit = false;
    host.exitCode = RunCommandLine(argc, argv);
    EndProgram();
    return host.exitCode;  // not reached: the end has not begun before
}
