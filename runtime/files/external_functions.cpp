#include "runtime/files/external_functions.h"

#include <string>
#include <vector>

#include "runtime/files/file_source.h"
#include "runtime/host/debug_log.h"
#include "runtime/host/program_end.h"
#include "runtime/platform/os_libraries.h"
#include "runtime/platform/os_services.h"
#include "runtime/values/last_error.h"
#include "runtime/values/text_commands.h"

namespace {

bool EndsWith(const std::string& text, const char* tail) {
    const std::string end(tail);
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The file names to try for a declared library. A Windows-style name ("x.dll",
// or "x" without an extension) becomes "libx.so", then "x.so", in the same
// folder; any other name ("libx.so", "libm.so.6", "x.bin") is used as given.
std::vector<std::string> LibraryNames(const char* declared) {
    OsPath path;
    if (declared == nullptr || declared[0] == 0 || !NormalisePath(declared, path)) return {};
    const std::string name = path.text;
    const size_t slash = name.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
    std::string base = name.substr(folder.size());
    const BasicString lower = ToLowerCopy(base.c_str());
    const std::string lowerBase(lower.text, static_cast<size_t>(lower.length));
    if (EndsWith(lowerBase, ".dll")) {
        base.erase(base.size() - 4);
    } else if (lowerBase.find('.') != std::string::npos) {
        return {name};
    }
    if (base.empty()) return {name};
    return {folder + "lib" + base + ".so", folder + base + ".so"};
}

// The code of a call that cannot be made as the program asks: the one an
// array of the wrong shape also raises.
constexpr int32_t kErrorUnboundFunction = kErrorArrayShape;

struct LoadedLibrary {
    std::string declared;
    PlatformLibrary library;  // null: not found (and reported)
};

void Report(const char* what, const char* name, bool debugger) {
    const BasicString line = StringConcat(StringConcat(what, name != nullptr ? name : ""), "\n");
    DebugLog(line.text);
    if (debugger) PlatformDebuggerOutput(line.text);
}

}  // namespace

// The stub stands in for functions of every type, so it is always called
// through a pointer of another type; it reads no arguments, which is sound on
// every calling convention we build for. The sanitizer's check of the
// callee's type is left out for it.
#if defined(__clang__)
__attribute__((no_sanitize("function")))
#endif
intptr_t DeclaredFunctionStub() {
    SetLastError(kErrorUnboundFunction);
    EndProgram();
    return 0;
}

void BindDeclaredFunctions(const DeclaredFunction* table) {
    if (table == nullptr || table->library == nullptr) return;
    DebugLog("Delay load DLLs\n");
    const bool debugger = PlatformDebuggerAttached();
    void* const stub = reinterpret_cast<void*>(&DeclaredFunctionStub);
    std::vector<LoadedLibrary> loaded;
    for (const DeclaredFunction* declared = table; declared->library != nullptr; ++declared) {
        LoadedLibrary* library = nullptr;
        for (LoadedLibrary& seen : loaded) {
            if (seen.declared == declared->library) library = &seen;
        }
        if (library == nullptr) {
            PlatformLibrary opened = nullptr;
            for (const std::string& name : LibraryNames(declared->library)) {
                opened = PlatformOpenLibrary(name.c_str());
                if (opened != nullptr) break;
            }
            if (opened == nullptr) Report("DECLARE module not found: ", declared->library, debugger);
            loaded.push_back({declared->library, opened});
            library = &loaded.back();
        }
        void* address = nullptr;
        if (library->library != nullptr && declared->entry != nullptr) {
            address = PlatformFindEntry(library->library, declared->entry);
            if (address == nullptr) Report("DECLARE entry not found: ", declared->entry, debugger);
        }
        if (declared->function != nullptr) *declared->function = address != nullptr ? address : stub;
    }
}
