#include "runtime/files/child_process.h"

#include "runtime/files/file_source.h"
#include "runtime/host/debug_log.h"
#include "runtime/host/program_end.h"
#include "runtime/host/runtime_host.h"
#include "runtime/platform/os_environment.h"
#include "runtime/platform/os_files.h"
#include "runtime/platform/os_processes.h"

namespace {

// How long OpenDocument waits to learn whether the opener failed. An opener
// hands the target over and ends at once; one that is still busy after this
// is opening it, and the program goes on.
constexpr int kOpenerWaitMs = 2000;

// The run-time's PATH when the environment has none.
constexpr const char* kDefaultSearchPath = "/usr/bin:/bin";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The program's path for a name from a command line, or empty when there is none.
std::string FindProgram(const std::string& name) {
    OsPath normal;
    if (name.empty() || !NormalisePath(name.c_str(), normal)) return {};
    const std::string program = normal.text;
    if (program.find('/') != std::string::npos) return program;

    std::vector<std::string> folders{PlatformExecutableFolder()};
    std::string path;
    if (!PlatformGetEnvironment("PATH", path)) path = kDefaultSearchPath;
    for (size_t start = 0; start <= path.size();) {
        size_t end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        // Only absolute folders: "", "." and relative entries would search
        // the working directory, where anything may lie.
        if (end > start && path[start] == '/') folders.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    for (const std::string& folder : folders) {
        if (folder.empty()) continue;
        const std::string candidate = folder + "/" + program;
        if (PlatformIsExecutableFile(candidate.c_str())) return candidate;
    }
    return {};
}

}  // namespace

std::vector<std::string> SplitCommandLine(TextView commandLine) {
    std::vector<std::string> words;
    const char* at = commandLine.text;
    const char* const end = commandLine.text + commandLine.length;
    while (at < end && IsBlank(*at)) ++at;
    if (at == end) return words;

    // The program name knows no backslash escapes: folders may end in one.
    std::string program;
    if (*at == '"') {
        for (++at; at < end && *at != '"'; ++at) program += *at;
        if (at < end) ++at;
    } else {
        for (; at < end && !IsBlank(*at); ++at) program += *at;
    }
    words.push_back(program);

    for (;;) {
        while (at < end && IsBlank(*at)) ++at;
        if (at == end) break;
        std::string word;
        bool quoted = false;
        while (at < end && (quoted || !IsBlank(*at))) {
            if (*at == '\\') {
                size_t backslashes = 0;
                while (at < end && *at == '\\') {
                    ++backslashes;
                    ++at;
                }
                if (at < end && *at == '"') {
                    word.append(backslashes / 2, '\\');
                    if (backslashes % 2 == 1) {
                        word += '"';
                        ++at;
                    }
                } else {
                    word.append(backslashes, '\\');
                }
            } else if (*at == '"') {
                quoted = !quoted;
                ++at;
            } else {
                word += *at++;
            }
        }
        words.push_back(word);
    }
    return words;
}

int32_t RunProcess(TextView commandLine, int32_t wait, int32_t show, int32_t& exitCode) {
    // show has no meaning here: a Linux program opens its own windows as it
    // likes, and nothing passes it a start-up window state.
    static_cast<void>(show);
    exitCode = 0;
    const WindowHooks& hooks = Host().windowHooks;
    if (hooks.beforeChildProcess != nullptr) hooks.beforeChildProcess();

    int32_t started = 0;
    const std::vector<std::string> words = SplitCommandLine(commandLine);
    const std::string program = words.empty() ? std::string() : FindProgram(words.front());
    if (!program.empty()) {
        // The end is known from the wait itself: there is no "still active"
        // exit status to wait past.
        const ProcessRun run = PlatformRunProcess(program.c_str(), words, wait != 0 ? -1 : 0);
        if (run.started) {
            started = 1;
            if (wait != 0) exitCode = run.exitCode;
        }
    }

    if (hooks.afterChildProcess != nullptr) hooks.afterChildProcess();
    return started;
}

void OpenDocument(TextView target) {
    const bool endsProgram = Host().escapeEndsProgram;
    if (endsProgram) ShutdownRuntime();

    std::string argument(target.text, static_cast<size_t>(target.length > 0 ? target.length : 0));
    OsPath file;  // a file named with '\' separators goes with '/' ones
    if (NormalisePath(target, file) && PlatformPathKind(file.text) != PathKind::Missing) argument = file.text;
    // A target that starts with '-' would reach the opener as an option.
    if (!argument.empty() && argument.front() == '-') argument.insert(0, "./");
    const std::string opener = argument.empty() ? std::string() : FindProgram("xdg-open");
    bool opened = false;
    if (!opener.empty()) {
        const ProcessRun run = PlatformRunProcess(opener.c_str(), {"xdg-open", argument}, kOpenerWaitMs);
        opened = run.started && (!run.ended || run.exitCode == 0);
    }
    if (!opened) {
        const BasicString line = StringConcat(StringConcat("OpenDocument: nothing can open ", target), "\n");
        DebugLog(line.text);
    }

    if (endsProgram) EndProgram();
}
