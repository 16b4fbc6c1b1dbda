// Settings files: sectioned key=value text. One process-wide document that
// programs open, read and change, written back when another is opened and at
// the program end; and standalone documents that run-time code loads to read
// sectioned text descriptions (never written back).
#pragma once

#include <vector>

#include "runtime/values/string_value.h"

struct SettingsPair {
    BasicString key;
    BasicString value;  // never empty
};

struct SettingsSection {
    BasicString name;  // may be empty: the pairs before any header
    std::vector<SettingsPair> pairs;
};

// Names and keys compare ASCII case-insensitively and keep their stored case;
// duplicates may exist and lookups take the first match in stored order.
struct SettingsDocument {
    BasicString fileName;  // empty when no file is open
    bool dirty = false;    // set by every change, cleared by a load or clear
    std::vector<SettingsSection> sections;
};

// The process-wide document's commands. None reports an error to the program.

// Writes the current document back if it changed, then loads the named file
// (a file that cannot be read gives an empty document of that name), or
// clears the document when the name is empty.
void SettingsOpen(TextView fileName);
// The value of key in the first section of that name; defaultValue when that
// section or that key in it does not exist (later sections are not searched).
BasicString SettingsGet(TextView section, TextView key, TextView defaultValue);
// Sets, adds or (with an empty value) deletes a pair of the first section of
// that name, appending the section when there is none. An empty key deletes
// the first section of that name. Deleting moves the last entry into the gap.
void SettingsPut(TextView section, TextView key, TextView value);
// Writes the process-wide document back if it changed, then destroys it (at
// the program end).
void SettingsWriteBackAtEnd();

// The process-wide document, read-only (created empty on first use).
const SettingsDocument& SettingsCurrent();

// Standalone documents (never written back) and the process-wide one's parts.

// Empty, clean, without a file name.
void SettingsClear(SettingsDocument& document);
// Replaces the document with the named file's sections. The name is resolved
// through the general data pack resolver (a packed file becomes a MemoryFile
// name, read at once); the resolved name becomes the document's file name.
void SettingsLoad(SettingsDocument& document, TextView fileName);
// The same for a name already resolved (a disk path or a MemoryFile name that
// is open): it is read as it is. Resolving a MemoryFile name again would free
// its block before it is read.
void SettingsReadSource(SettingsDocument& document, TextView source);
// The first section of that name (in any case); null if none.
const SettingsSection* SettingsFindSection(const SettingsDocument& document, TextView section);
// The value of the first matching pair of the first matching section; null if none.
const BasicString* SettingsFindValue(const SettingsDocument& document, TextView section, TextView key);
// The same as a value: defaultValue when there is no such pair.
BasicString SettingsDocumentGet(const SettingsDocument& document, TextView section, TextView key,
                                TextView defaultValue);
