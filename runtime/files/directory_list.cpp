#include "runtime/files/directory_list.h"

#include <string>
#include <vector>

#include "runtime/files/path_commands.h"
#include "runtime/platform/os_directories.h"
#include "runtime/values/text_commands.h"

namespace {

// Ignores ASCII case; names equal but for case are ordered by their bytes, so
// that a listing comes out the same every time.
int CompareNamesIgnoringCase(const BasicString& first, const BasicString& second) {
    const int32_t order = CompareIgnoringCase(first, second);
    return order != 0 ? order : StringCompareRaw(first, second.text);
}

void SortNames(std::vector<BasicString>& names) {
    if (names.size() > 1) ArraySort(&names.front(), &names.back(), CompareNamesIgnoringCase);
}

}  // namespace

bool WildcardMatch(TextView pattern, TextView name) {
    if (pattern.length == 3 && pattern.text[0] == '*' && pattern.text[1] == '.' && pattern.text[2] == '*') {
        return true;
    }
    int32_t p = 0;
    int32_t n = 0;
    int32_t starAt = -1;  // the pattern position after the last '*' seen
    int32_t starName = 0;  // where the name stood when that '*' began to match
    while (n < name.length) {
        if (p < pattern.length && pattern.text[p] == '*') {
            starAt = ++p;
            starName = n;
        } else if (p < pattern.length &&
                   (pattern.text[p] == '?' ? name.text[n] != '.'
                                           : LowerAsciiLetter(pattern.text[p]) == LowerAsciiLetter(name.text[n]))) {
            ++p;
            ++n;
        } else if (starAt >= 0) {
            // The last '*' takes one character more and the rest is tried again.
            p = starAt;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (p < pattern.length && pattern.text[p] == '*') ++p;
    return p == pattern.length;
}

double ListDirectory(TextView pattern, BasicArray<BasicString>& result) {
    std::vector<DirectoryEntry> entries;
    const BasicString current = CurrentDirectory();
    if (current.length == 0 || !PlatformListDirectory(current.text, entries)) {
        ArrayDim(result, 0);
        return 0;
    }
    std::vector<BasicString> directories;
    std::vector<BasicString> files;
    for (const DirectoryEntry& entry : entries) {
        if (entry.directory) {
            directories.emplace_back(entry.name.c_str());
        } else if (WildcardMatch(pattern, entry.name.c_str())) {
            files.emplace_back(entry.name.c_str());
        }
    }
    SortNames(directories);
    SortNames(files);
    const auto total = static_cast<int32_t>(directories.size() + files.size());
    ArrayDim(result, total);
    int32_t at = 0;
    for (const BasicString& name : directories) StringAssign(result.data[at++], name);
    for (const BasicString& name : files) StringAssign(result.data[at++], name);
    return static_cast<double>(files.size()) + 65536.0 * static_cast<double>(directories.size());
}
