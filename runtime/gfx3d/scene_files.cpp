#include "runtime/gfx3d/scene_files.h"

#include <algorithm>
#include <cstring>

#include "runtime/files/data_pack.h"
#include "runtime/files/file_source.h"
#include "runtime/files/files_state.h"
#include "runtime/files/memory_file.h"
#include "runtime/files/settings_file.h"
#include "runtime/gfx2d/image_buffer.h"
#include "runtime/gfx2d/image_files.h"
#include "runtime/gfx3d/model_store.h"
#include "runtime/gfx3d/mzw_loader.h"
#include "runtime/gfx3d/triangle_lists.h"
#include "runtime/host/runtime_host.h"
#include "runtime/values/number_text.h"
#include "runtime/values/text_commands.h"

namespace {

// The number a key names when it is written as lookups write numbers (digits,
// no leading zero); -1 for any other key.
int64_t KeyNumber(TextView key) {
    if (key.length < 1 || key.length > 10 || key.text[0] == '0') return -1;
    int64_t number = 0;
    for (int32_t i = 0; i < key.length; ++i) {
        if (key.text[i] < '0' || key.text[i] > '9') return -1;
        number = number * 10 + (key.text[i] - '0');
    }
    return number;
}

// The entries 1 to n of a section's list: n is the highest numbered key
// present, held to the stated count and to the section's number of pairs. A
// count or a key number far beyond what the file holds (2,000,000,000) must
// not make room for that many entries.
int32_t EntryCount(const SettingsDocument& document, TextView sectionName) {
    const SettingsSection* section = SettingsFindSection(document, sectionName);
    if (section == nullptr) return 0;
    const BasicString* countText = SettingsFindValue(document, sectionName, "count");
    const int64_t count = countText != nullptr ? TextToInt(*countText) : 0;
    const int64_t limit = std::min<int64_t>(count, static_cast<int64_t>(section->pairs.size()));
    int64_t highest = 0;
    for (const SettingsPair& pair : section->pairs) {
        const int64_t number = KeyNumber(pair.key);
        if (number >= 1 && number <= limit && number > highest) highest = number;
    }
    return static_cast<int32_t>(highest);
}

// The folder part of the name, up to and including its last '/' or '\'.
BasicString FolderPrefix(TextView name) {
    if (IsMemoryFileName(name)) return BasicString();  // a block in memory lies in no folder
    int32_t end = name.length;
    while (end > 0 && name.text[end - 1] != '/' && name.text[end - 1] != '\\') --end;
    return StringConcat(TextView(name.text, end), "");
}

// The path of entry i of a section, or false when the scene names no file there.
bool EntryPath(const SettingsDocument& document, TextView section, int32_t i, const BasicString& prefix,
               BasicString& path) {
    const BasicString* file = SettingsFindValue(document, section, IntToText(i));
    if (file == nullptr) return false;
    path = StringConcat(prefix, *file);
    return true;
}

uint32_t LoadTexture(TextView path, int32_t colourKey) {
    uint32_t (*upload)(const ImageBuffer&) = Host().windowHooks.uploadModelTexture;
    if (upload == nullptr) return 0;  // no window: nothing to show it with
    BasicString resolved;
    if (!LoadWholeFile(Files().generalResolver, path, resolved, true)) return 0;
    ImageBuffer image;
    if (!DecodeImageFile(image, resolved, colourKey)) return 0;
    return upload(image);
}

// A mesh that cannot be loaded stays empty (no frames).
void LoadObject(MeshObject& mesh, TextView path) {
    BasicString resolved;
    if (!LoadWholeFile(Files().generalResolver, path, resolved, true) || !LoadMzwFile(mesh, resolved)) return;
    if (!FinishMeshFrames(mesh)) {
        LogLoadFailure("# malloc error\n", resolved);
        MeshClear(mesh);
    }
}

// Texture "ta" or "tb" of object i, 0-based: a missing key reads 0, and 0 and
// 1 both name the first texture. A number outside the scene's textures means
// none, so that drawing never reads past the slot's list.
int32_t TextureNumber(const SettingsDocument& document, int32_t i, const char* suffix, int32_t textureCount) {
    const BasicString* text = SettingsFindValue(document, "objects", StringConcat(i, suffix));
    int32_t number = text != nullptr ? TextToInt(*text) : 0;
    if (number > 0) --number;
    return number >= 0 && number < textureCount ? number : -1;
}

}  // namespace

bool IsSceneFile(TextView source) {
    FileSource peek;
    if (!FileSourceOpen(peek, source)) return false;
    char head[4];
    const bool scene = FileSourceRead(peek, head, 4) == 4 && std::memcmp(head, ";MZS", 4) == 0;
    FileSourceClose(peek);
    return scene;
}

bool LoadSceneFile(TextView source, int32_t model, int32_t colourKey, TextView folderName) {
    if (model < 0 || model >= kModelCount) return false;
    ModelStoreEmpty(model);
    ModelSlot& slot = Models().slots[model];
    slot.loaded = true;
    slot.scene = true;

    // Parsed from the bytes as they are open now: every file the scene names
    // is read through the same resolver, which frees a MemoryFile's block.
    SettingsDocument document;
    SettingsReadSource(document, source);
    const BasicString prefix = FolderPrefix(folderName.length > 0 ? folderName : source);

    const int32_t textureCount = EntryCount(document, "textures");
    for (int32_t i = 1; i <= textureCount; ++i) {
        BasicString path;
        const uint32_t name = EntryPath(document, "textures", i, prefix, path) ? LoadTexture(path, colourKey) : 0;
        if (!GrowArrayAppend(slot.textures, name)) {
            // No room to keep it: it must not stay behind in the GL.
            if (Host().windowHooks.deleteModelTextures != nullptr) Host().windowHooks.deleteModelTextures(&name, 1);
            break;
        }
    }
    const int32_t textures = slot.textures.count;

    const int32_t objectCount = EntryCount(document, "objects");
    for (int32_t i = 1; i <= objectCount; ++i) {
        if (!GrowArrayAppend(slot.meshes, MeshObject{})) break;
        MeshObject& mesh = slot.meshes[slot.meshes.count - 1];
        BasicString path;
        if (EntryPath(document, "objects", i, prefix, path)) LoadObject(mesh, path);
        mesh.textureA = TextureNumber(document, i, "ta", textures);
        mesh.textureB = TextureNumber(document, i, "tb", textures);
    }
    return true;
}
