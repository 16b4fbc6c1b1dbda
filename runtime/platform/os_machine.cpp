/*
 * Answers questions about the machine and the user by reading small system files, environment
 * variables and the user database. Helpers trim the first line of a file, accept only absolute
 * environment values, and parse one line of the XDG user-dirs file. The documents and data-home
 * lookups both start from PlatformHomeDirectory. Every query reports failure as an empty string or
 * -1, never as an error.
 */
#include "runtime/platform/os_machine.h"

#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

// Strips spaces, tabs and line ends at both ends; a text of only such characters gives an empty
// string, so " 42\n" gives "42".
std::string Trimmed(const std::string& text) {
    const char* blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// A missing or unreadable file leaves line empty, so the result is empty rather than an error.
std::string FirstLine(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return Trimmed(line);
}

// A relative or empty value counts as unset, so callers fall back to their defaults.
std::string AbsoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] == '/' ? std::string(value) : std::string();
}

// The folder that a user-dirs line such as XDG_DOCUMENTS_DIR="$HOME/Docs" names
// for key: "$HOME" or "$HOME/..." or an absolute path, in double quotes, a
// backslash taking the next character as it is. Empty when the line is not one.
std::string UserDirsValue(const std::string& line, const std::string& key, const std::string& home) {
    // Each step skips blanks and checks one expected piece: the key, then '=', then the opening
    // quote; any mismatch yields empty.
    size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line.compare(at, key.size(), key) != 0) return {};
    at = line.find_first_not_of(" \t", at + key.size());
    if (at == std::string::npos || line[at] != '=') return {};
    at = line.find_first_not_of(" \t", at + 1);
    if (at == std::string::npos || line[at] != '"') return {};
    ++at;
    std::string value;
    // The character after $HOME must be '/' or the closing quote, so "$HOMEX" is rejected;
    // "$HOME/Docs" with home /home/u starts value as /home/u and the loop appends /Docs.
    if (line.compare(at, 5, "$HOME") == 0 && (line[at + 5] == '/' || line[at + 5] == '"')) {
        if (home.empty()) return {};
        value = home;
        at += 5;
    } else if (line[at] != '/') {
        return {};
    }
    // A backslash puts the next character into the value as it is, so \" keeps a quote instead of
    // ending the value.
    for (; at < line.size() && line[at] != '"'; ++at) {
        if (line[at] == '\\' && at + 1 < line.size()) ++at;
        value += line[at];
    }
    if (at >= line.size()) return {};  // no closing quote
    while (value.size() > 1 && value.back() == '/') value.pop_back();
    return value;
}

}  // namespace

std::string PlatformMachineId() {
    // The first file with a non-empty first line wins; the D-Bus copy is read only when
    // /etc/machine-id is missing or empty.
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        std::string id = FirstLine(path);
        if (!id.empty()) return id;
    }
    return {};
}

std::string PlatformHomeDirectory() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != 0) return home;
    // getpwuid_r needs caller storage for the entry's strings; if this fixed size is too small the
    // lookup fails and the result is empty.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr) {
        return found->pw_dir;
    }
    return {};
}

int PlatformBatteryPercent() {
    std::error_code error;
    int sum = 0;
    int count = 0;
    for (const auto& supply : std::filesystem::directory_iterator("/sys/class/power_supply", error)) {
        // Only supplies of type Battery count, and those scoped Device are skipped; a missing
        // scope file reads empty and so is kept.
        if (FirstLine(supply.path() / "type") != "Battery" || FirstLine(supply.path() / "scope") == "Device") {
            continue;
        }
        const std::string capacity = FirstLine(supply.path() / "capacity");
        if (capacity.empty()) continue;
        sum += std::atoi(capacity.c_str());
        ++count;
    }
    // Integer mean: batteries at 50 and 75 give 62.
    return count == 0 ? -1 : sum / count;
}

std::string PlatformDocumentsDirectory() {
    const std::string home = PlatformHomeDirectory();
    std::string config = AbsoluteVariable("XDG_CONFIG_HOME");
    // Without an absolute XDG_CONFIG_HOME, ~/.config is used; with neither that nor a home, the
    // user-dirs file is skipped.
    if (config.empty() && !home.empty()) config = home + "/.config";
    if (!config.empty()) {
        std::ifstream dirs(config + "/user-dirs.dirs");
        std::string line;
        std::string found;
        while (std::getline(dirs, line)) {
            std::string value = UserDirsValue(line, "XDG_DOCUMENTS_DIR", home);
            if (!value.empty()) found = value;  // the last line for the key wins, as in a shell
        }
        if (!found.empty()) return found;
    }
    std::error_code error;
    // The fallback is returned only when ~/Documents is a directory; the error code keeps
    // is_directory from throwing.
    if (!home.empty() && std::filesystem::is_directory(home + "/Documents", error)) return home + "/Documents";
    return {};
}

std::string PlatformDataHomeDirectory() {
    std::string data = AbsoluteVariable("XDG_DATA_HOME");
    if (!data.empty()) return data;
    const std::string home = PlatformHomeDirectory();
    return home.empty() ? std::string() : home + "/.local/share";
}
