// Fuzzes the settings reader: the input is a settings file in memory, opened
// through its MemoryFile name as the process-wide document, then read back
// and changed through the commands, checking what every lookup must give.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "runtime/files/settings_file.h"
#include "runtime/values/text_commands.h"

namespace {

std::string Bytes(const BasicString& s) { return std::string(s.text, static_cast<size_t>(s.length)); }

TextView View(const std::string& s) { return TextView(s.data(), static_cast<int32_t>(s.size())); }


bool SameName(const std::string& a, const std::string& b) { return EqualIgnoringCase(View(a), View(b)); }

struct Entry {
    size_t index;  // of the section
    std::string section, key, value;
};

// The first section of the name, then the first key in it: the value or null.
const std::string* Lookup(const std::vector<Entry>& entries, const std::string& section, const std::string& key) {
    const Entry* first = nullptr;
    for (const Entry& e : entries) {
        if (first == nullptr && SameName(e.section, section)) first = &e;
        if (first != nullptr && e.index == first->index && SameName(e.key, key)) return &e.value;
    }
    return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1u << 20) return 0;
    const RegisteredBlock input(data, size);
    const BasicString& name = input.Name();

    SettingsOpen(name);
    const SettingsDocument& document = SettingsCurrent();
    Check(!document.dirty, __LINE__);

    // A standalone load of the same name reads the same document.
    SettingsDocument standalone;
    SettingsLoad(standalone, name);
    Check(standalone.sections.size() == document.sections.size(), __LINE__);
    for (size_t i = 0; i < standalone.sections.size(); ++i) {
        const SettingsSection& a = standalone.sections[i];
        const SettingsSection& b = document.sections[i];
        Check(a.name == b.name && a.pairs.size() == b.pairs.size(), __LINE__);
        for (size_t k = 0; k < a.pairs.size(); ++k) {
            Check(a.pairs[k].key == b.pairs[k].key && a.pairs[k].value == b.pairs[k].value, __LINE__);
        }
    }

    // Lookups of every stored pair's names give the first match.
    std::vector<Entry> entries;
    // Entries of later sections may be left out: a lookup's first match lies
    // at or before the entry looked up.
    for (size_t i = 0; i < document.sections.size(); ++i) {
        const SettingsSection& section = document.sections[i];
        Check(!section.pairs.empty(), __LINE__);  // reading never makes empty sections
        for (const SettingsPair& pair : section.pairs) {
            Check(pair.value.length > 0, __LINE__);
            if (entries.size() < 64) entries.push_back({i, Bytes(section.name), Bytes(pair.key), Bytes(pair.value)});
        }
    }
    for (const Entry& e : entries) {
        const std::string* expected = Lookup(entries, e.section, e.key);
        const BasicString* found = SettingsFindValue(standalone, View(e.section), View(e.key));
        Check((found == nullptr) == (expected == nullptr), __LINE__);
        Check(found == nullptr || Bytes(*found) == *expected, __LINE__);
        Check(Bytes(SettingsGet(View(e.section), View(e.key), "\x7f")) == (expected ? *expected : "\x7f"), __LINE__);
    }

    // Changes: replace, add, delete a pair, delete a section.
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        switch (i % 4) {
            case 0: {
                const std::string value = e.value + "!";
                SettingsPut(View(e.section), View(e.key), View(value));
                if (!e.key.empty()) Check(Bytes(SettingsGet(View(e.section), View(e.key), "")) == value, __LINE__);
                break;
            }
            case 1:
                SettingsPut(View(e.section), View(e.key + "+"), "new");
                Check(Bytes(SettingsGet(View(e.section), View(e.key + "+"), "")) == "new", __LINE__);
                break;
            case 2:
                SettingsPut(View(e.section), View(e.key), "");
                break;
            case 3:
                SettingsPut(View(e.section), "", "");
                break;
        }
        Check(document.dirty || entries.empty(), __LINE__);
    }
    for (const SettingsSection& section : document.sections) {
        for (const SettingsPair& pair : section.pairs) Check(pair.value.length > 0, __LINE__);
    }

    SettingsOpen("");  // a MemoryFile document is never written back
    Check(document.sections.empty() && !document.dirty, __LINE__);
    return 0;
}
