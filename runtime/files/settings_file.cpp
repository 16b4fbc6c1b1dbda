#include "runtime/files/settings_file.h"

#include <cstring>
#include <string>
#include <utility>

#include "runtime/files/data_pack.h"
#include "runtime/files/file_source.h"
#include "runtime/files/memory_file.h"
#include "runtime/files/files_state.h"
#include "runtime/host/program_end.h"
#include "runtime/platform/os_files.h"
#include "runtime/values/text_commands.h"

namespace {

// Lines are read into a buffer of this size: a line keeps its first 1023 bytes.
constexpr int32_t kLineBufferBytes = 1024;
constexpr int32_t kReadChunk = 4096;

// The process-wide document, made on first use and destroyed at the program end.
SettingsDocument* processDocument = nullptr;

SettingsDocument& ProcessDocument() {
    if (processDocument == nullptr) {
        processDocument = new SettingsDocument();
        SetEndStep(EndStep::Settings, SettingsWriteBackAtEnd);
    }
    return *processDocument;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool EndsName(char c) { return IsBlank(c) || c == '='; }

BasicString MakeString(TextView text) {
    BasicString s;
    StringAppend(s, text);
    return s;
}

int32_t FindSectionIndex(const SettingsDocument& document, TextView section) {
    for (size_t i = 0; i < document.sections.size(); ++i) {
        if (EqualIgnoringCase(section, document.sections[i].name)) return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t FindPairIndex(const SettingsSection& section, TextView key) {
    for (size_t i = 0; i < section.pairs.size(); ++i) {
        if (EqualIgnoringCase(key, section.pairs[i].key)) return static_cast<int32_t>(i);
    }
    return -1;
}

// Removes entry i by moving the last entry into its slot.
template <typename T>
void RemoveByMovingLast(std::vector<T>& entries, int32_t i) {
    if (static_cast<size_t>(i) + 1 != entries.size()) entries[static_cast<size_t>(i)] = std::move(entries.back());
    entries.pop_back();
}

// Reads a source line by line through a chunk buffer.
struct LineReader {
    FileSource source;
    char chunk[kReadChunk];
    int32_t chunkLength = 0;
    int32_t chunkAt = 0;
};

// The next line, without its line feed and a carriage return right before it,
// zero-terminated in line; its length, or -1 when the source is used up. Bytes
// beyond the first 1023 are read and dropped up to the line feed, so the tail
// of a long line is never taken for a line of its own. The line's text ends at
// a zero byte, as the text of a zero-terminated buffer does.
int32_t ReadLine(LineReader& reader, char (&line)[kLineBufferBytes]) {
    int32_t length = 0;
    bool any = false;
    bool cut = false;
    bool lineFeed = false;
    char last = 0;
    while (!lineFeed) {
        if (reader.chunkAt == reader.chunkLength) {
            reader.chunkLength = FileSourceRead(reader.source, reader.chunk, kReadChunk);
            reader.chunkAt = 0;
            if (reader.chunkLength <= 0) {
                reader.chunkLength = 0;
                break;
            }
        }
        any = true;
        const char byte = reader.chunk[reader.chunkAt++];
        if (byte == '\n') {
            lineFeed = true;
        } else if (length < kLineBufferBytes - 1) {
            line[length++] = byte;
            last = byte;
        } else {
            cut = true;
        }
    }
    if (!any) return -1;
    if (lineFeed && !cut && length > 0 && last == '\r') --length;
    line[length] = 0;
    return static_cast<int32_t>(std::strlen(line));
}

// The state of a load: the pairs since the last header and the current name.
struct SectionCollector {
    SettingsDocument& document;
    BasicString currentName;
    std::vector<SettingsPair> pairs;

    // Pairs collected become a section; a header that follows no pairs makes none.
    void Flush() {
        if (pairs.empty()) return;
        SettingsSection section;
        section.name = currentName;
        section.pairs = std::move(pairs);
        pairs.clear();
        document.sections.push_back(std::move(section));
    }
};

void ParseHeader(SectionCollector& collector, const char* line, int32_t length, int32_t at) {
    collector.Flush();
    int32_t start = at + 1;
    while (start < length && IsBlank(line[start])) ++start;
    int32_t end = start;
    while (end < length && !EndsName(line[end])) ++end;
    if (end > start && line[end - 1] == ']') --end;
    // [] and [ ] keep the current name.
    if (end > start) collector.currentName = MakeString(TextView(line + start, end - start));
}

void ParsePair(SectionCollector& collector, const char* line, int32_t length, int32_t at) {
    const int32_t keyStart = at;
    while (at < length && !EndsName(line[at])) ++at;
    const int32_t keyEnd = at;
    while (at < length && IsBlank(line[at])) ++at;
    if (at >= length || line[at] != '=') return;
    ++at;
    while (at < length && IsBlank(line[at])) ++at;
    int32_t valueEnd = length;
    // Control characters at the end go; trailing spaces are part of the value.
    while (valueEnd > at && static_cast<unsigned char>(line[valueEnd - 1]) < 32) --valueEnd;
    if (valueEnd == at) return;
    SettingsPair pair;
    pair.key = MakeString(TextView(line + keyStart, keyEnd - keyStart));
    pair.value = MakeString(TextView(line + at, valueEnd - at));
    collector.pairs.push_back(std::move(pair));
}

void ParseLine(SectionCollector& collector, const char* line, int32_t length) {
    int32_t at = 0;
    while (at < length && IsBlank(line[at])) ++at;
    if (at < length && line[at] == ';') return;
    if (at < length && line[at] == '[') {
        ParseHeader(collector, line, length, at);
    } else {
        ParsePair(collector, line, length, at);
    }
}

void WriteBack(const SettingsDocument& document) {
    if (!document.dirty || document.fileName.length == 0) return;
    if (IsMemoryFileName(document.fileName)) return;  // a packed file has no file to save to
    OsPath path;
    if (!NormalisePath(document.fileName, path)) return;
    if (PlatformPathKind(path.text) == PathKind::Directory) {
        PlatformRemoveDirectory(path.text);
    } else {
        PlatformDeleteFile(path.text);
    }
    const PlatformFile file = PlatformOpenFile(path.text, FileOpenMode::CreateAlways);
    if (file == kNoFile) return;
    // Sections without a name come first: a "[]" header keeps the name of the
    // section before it on reading, so only at the top do their pairs read back
    // as theirs. Sections keep their order otherwise, so lookups are unchanged.
    std::string text;
    for (const bool unnamed : {true, false}) {
        for (const SettingsSection& section : document.sections) {
            if ((section.name.length == 0) != unnamed) continue;
            text.append("[").append(section.name.View()).append("]\r\n");
            for (const SettingsPair& pair : section.pairs) {
                text.append(pair.key.View()).append("=").append(pair.value.View()).append("\r\n");
            }
        }
    }
    PlatformWriteFile(file, text.data(), static_cast<int64_t>(text.size()));
    PlatformCloseFile(file);
}

}  // namespace

void SettingsClear(SettingsDocument& document) {
    StringRelease(document.fileName);
    document.dirty = false;
    document.sections.clear();
}

void SettingsLoad(SettingsDocument& document, TextView fileName) {
    BasicString resolved;
    if (!LoadWholeFile(Files().generalResolver, fileName, resolved, true)) resolved = MakeString(fileName);
    SettingsReadSource(document, resolved);
}

void SettingsReadSource(SettingsDocument& document, TextView source) {
    BasicString name = MakeString(source);  // before the clear: the source may be the document's own name
    SettingsClear(document);
    document.fileName = name;
    LineReader reader;
    if (!FileSourceOpen(reader.source, document.fileName)) return;
    SectionCollector collector{document, BasicString(), {}};
    char line[kLineBufferBytes];
    for (int32_t length = ReadLine(reader, line); length >= 0; length = ReadLine(reader, line)) {
        ParseLine(collector, line, length);
    }
    collector.Flush();
    FileSourceClose(reader.source);
}

const BasicString* SettingsFindValue(const SettingsDocument& document, TextView section, TextView key) {
    const SettingsSection* found = SettingsFindSection(document, section);
    if (found == nullptr) return nullptr;
    const int32_t p = FindPairIndex(*found, key);
    return p < 0 ? nullptr : &found->pairs[static_cast<size_t>(p)].value;
}

const SettingsSection* SettingsFindSection(const SettingsDocument& document, TextView section) {
    const int32_t s = FindSectionIndex(document, section);
    return s < 0 ? nullptr : &document.sections[static_cast<size_t>(s)];
}

BasicString SettingsDocumentGet(const SettingsDocument& document, TextView section, TextView key,
                                TextView defaultValue) {
    const BasicString* value = SettingsFindValue(document, section, key);
    return value != nullptr ? *value : MakeString(defaultValue);
}

const SettingsDocument& SettingsCurrent() { return ProcessDocument(); }

void SettingsOpen(TextView fileName) {
    SettingsDocument& document = ProcessDocument();
    WriteBack(document);
    if (fileName.length == 0) {
        SettingsClear(document);
    } else {
        SettingsLoad(document, fileName);
    }
}

BasicString SettingsGet(TextView section, TextView key, TextView defaultValue) {
    return SettingsDocumentGet(ProcessDocument(), section, key, defaultValue);
}

void SettingsPut(TextView section, TextView key, TextView value) {
    SettingsDocument& document = ProcessDocument();
    int32_t s = FindSectionIndex(document, section);
    if (key.length == 0) {
        if (s < 0) return;
        RemoveByMovingLast(document.sections, s);
        document.dirty = true;
        return;
    }
    if (s < 0) {
        SettingsSection added;
        added.name = MakeString(section);
        document.sections.push_back(std::move(added));
        s = static_cast<int32_t>(document.sections.size()) - 1;
    }
    std::vector<SettingsPair>& pairs = document.sections[static_cast<size_t>(s)].pairs;
    const int32_t p = FindPairIndex(document.sections[static_cast<size_t>(s)], key);
    if (p >= 0 && value.length > 0) {
        pairs[static_cast<size_t>(p)].value = MakeString(value);
    } else if (p >= 0) {
        RemoveByMovingLast(pairs, p);
    } else if (value.length > 0) {
        SettingsPair pair;
        pair.key = MakeString(key);
        pair.value = MakeString(value);
        pairs.push_back(std::move(pair));
    } else {
        return;  // nothing to delete; an appended section stays, the document clean
    }
    document.dirty = true;
}

void SettingsWriteBackAtEnd() {
    if (processDocument == nullptr) return;
    WriteBack(*processDocument);
    delete processDocument;
    processDocument = nullptr;
}
