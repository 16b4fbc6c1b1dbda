#include "runtime/files/data_pack.h"

#include <lzo/lzo1x.h>

#include <cstdlib>
#include <cstring>

#include "runtime/files/byte_reader.h"
#include "runtime/files/file_source.h"
#include "runtime/files/memory_file.h"
#include "runtime/files/files_state.h"
#include "runtime/platform/os_services.h"
#include "runtime/values/text_commands.h"

namespace {

constexpr char kMagic[3] = {'d', 'a', 'Z'};
constexpr int32_t kTrailerBytes = 7;   // magic, then the directory offset
constexpr int32_t kSizePrefixBytes = 4;  // the unpacked size in front of the compressed bytes

// LZO1X cannot expand its input more than about 255 times; a larger claim is a
// lie, and no pack entry unpacks to more than 1 GiB.
constexpr uint64_t kMaxExpansion = 256;
constexpr uint64_t kExpansionSlack = 1024;
constexpr uint64_t kMaxUnpackedBytes = uint64_t{1} << 30;

void SetText(BasicString& s, TextView text) {
    StringTruncate(s, 0);
    StringAppend(s, text);
}

// The characters after the last '/' or '\', or the whole name.
TextView LastComponent(TextView name) {
    int32_t start = 0;
    for (int32_t i = 0; i < name.length; ++i) {
        if (name.text[i] == '/' || name.text[i] == '\\') start = i + 1;
    }
    return TextView(name.text + start, name.length - start);
}

bool LzoReady() {
    static const bool ready = lzo_init() == LZO_E_OK;
    return ready;
}

// The stored bytes of an entry (unpacked size, then LZO1X data) unpacked into
// a block of its own. An entry that does not unpack to exactly the size it
// states counts as empty. Null only when memory runs out.
uint8_t* Unpack(const uint8_t* stored, int32_t storedSize, int32_t& size) {
    size = 0;
    const uint32_t claimed = LoadU32(stored);
    const uint64_t compressed = static_cast<uint64_t>(storedSize - kSizePrefixBytes);
    const bool believable =
        claimed <= kMaxUnpackedBytes && claimed <= compressed * kMaxExpansion + kExpansionSlack;
    // One byte more than needed, so that an empty block still has an address of its own.
    auto* block = static_cast<uint8_t*>(std::malloc(believable ? size_t{claimed} + 1 : 1));
    if (block == nullptr) return nullptr;
    if (!believable || !LzoReady()) return block;
    lzo_uint produced = claimed;
    const int status = lzo1x_decompress_safe(stored + kSizePrefixBytes, static_cast<lzo_uint>(compressed),
                                             block, &produced, nullptr);
    if (status == LZO_E_OK && produced == claimed) size = static_cast<int32_t>(claimed);
    return block;
}

// A stored name that could leave the temporary directory is never made a path.
bool SafeStoredName(TextView name) {
    for (int32_t i = 0; i < name.length; ++i) {
        const char c = name.text[i];
        if (c == '/' || c == '\\' || c == 0) return false;
        if (c == '.' && i + 1 < name.length && name.text[i + 1] == '.') return false;
    }
    return true;
}

// Writes the unpacked entry to "daz" + two letters + the stored name in the
// temporary directory. The path, or "" when the file cannot be made.
BasicString WriteTempFile(TextView storedName, int32_t dataOffset, int32_t dataSize, const uint8_t* block,
                          int32_t size) {
    if (!SafeStoredName(storedName)) return BasicString();
    BasicString path(PlatformTempDirectory().c_str());
    StringAppend(path, "daz");
    StringAppendChar(path, static_cast<char>('A' + (static_cast<uint32_t>(dataOffset) & 0xFF) % 26));
    StringAppendChar(path, static_cast<char>('A' + (static_cast<uint32_t>(dataSize) & 0xFF) % 26));
    StringAppend(path, storedName);
    OsPath osPath;
    if (!NormalisePath(path, osPath)) return BasicString();
    PlatformRemovePath(osPath.text);
    const PlatformFile file = PlatformOpenFile(osPath.text, FileOpenMode::CreateAlways);
    if (file == kNoFile) return BasicString();
    const bool written = PlatformWriteFile(file, block, size) == size;
    PlatformCloseFile(file);
    if (!written) {
        PlatformRemovePath(osPath.text);
        return BasicString();
    }
    return path;
}

struct PackEntry {
    char name[256];
    int32_t nameLength = 0;
    int32_t dataOffset = 0;
    int32_t dataSize = 0;
};

enum class Search { Found, NotFound, Unusable };

// Looks base up in the directory of an open pack whose trailer was read.
Search FindEntry(FileSource& pack, TextView base, PackEntry& entry, int64_t& dataPosition) {
    int32_t directoryOffset = 0;
    if (!ReadI32(pack, directoryOffset)) return Search::NotFound;
    const bool fromEnd = directoryOffset < 0;
    const int64_t directory = fromEnd ? int64_t{pack.size} + directoryOffset : directoryOffset;
    if (directory < 0 || directory > int64_t{pack.size} - kTrailerBytes) return Search::NotFound;
    if (!FileSourceSeek(pack, directory)) return Search::NotFound;
    for (;;) {
        uint8_t length = 0;
        if (!ReadU8(pack, length) || length == 0) return Search::NotFound;
        entry.nameLength = length;
        if (!ReadExactly(pack, entry.name, length) || !ReadI32(pack, entry.dataOffset) ||
            !ReadI32(pack, entry.dataSize)) {
            return Search::NotFound;
        }
        if (EqualIgnoringCase(TextView(entry.name, entry.nameLength), base)) break;
    }
    dataPosition = fromEnd ? int64_t{pack.size} + entry.dataOffset : entry.dataOffset;
    if (entry.dataSize < kSizePrefixBytes || dataPosition < 0 ||
        dataPosition + entry.dataSize > int64_t{pack.size}) {
        return Search::Unusable;
    }
    return Search::Found;
}

}  // namespace

void ReleaseResolver(DataPackResolver& resolver) {
    if (resolver.lastBlock != nullptr) {
        UnregisterMemoryBlock(resolver.lastBlock);
        std::free(resolver.lastBlock);
        resolver.lastBlock = nullptr;
    }
    if (resolver.lastTempFile.length > 0) {
        OsPath path;
        if (NormalisePath(resolver.lastTempFile, path)) PlatformRemovePath(path.text);
        StringTruncate(resolver.lastTempFile, 0);
    }
}

void SetDataPack(TextView generalPack, TextView mediaPack) {
    // Copies first: a path may point into a resolver's own texts.
    BasicString general;
    BasicString media;
    SetText(general, generalPack);
    SetText(media, mediaPack);
    FilesState& files = Files();
    files.generalResolver.enabled = true;
    ReleaseResolver(files.generalResolver);
    files.generalResolver.packPath = general;
    files.mediaResolver.enabled = true;
    ReleaseResolver(files.mediaResolver);
    files.mediaResolver.packPath = media;
}

bool LoadWholeFile(DataPackResolver& resolver, TextView name, BasicString& result, bool inMemory) {
    // A copy first: the name may be one of the texts released below, or the result itself.
    BasicString requested;
    SetText(requested, name);
    ReleaseResolver(resolver);
    StringTruncate(result, 0);

    OsPath path;
    if (requested.length == 0 || !NormalisePath(requested, path)) return false;
    result = requested;
    if (PlatformPathKind(path.text) == PathKind::File) return true;  // a disk file wins over the pack

    if (!resolver.enabled) return false;
    if (resolver.packPath.length == 0) {
        resolver.enabled = false;
        return false;
    }
    FileSource pack;
    if (!FileSourceOpen(pack, resolver.packPath)) {
        resolver.enabled = false;
        return false;
    }

    char magic[3];
    if (!FileSourceSeek(pack, int64_t{pack.size} - kTrailerBytes) || !ReadExactly(pack, magic, 3)) {
        FileSourceClose(pack);
        StringTruncate(result, 0);
        return false;
    }
    if (std::memcmp(magic, kMagic, sizeof kMagic) != 0) {
        FileSourceClose(pack);
        resolver.enabled = false;
        return false;
    }

    PackEntry entry;
    int64_t dataPosition = 0;
    const Search search = FindEntry(pack, LastComponent(requested), entry, dataPosition);
    StringTruncate(result, 0);
    if (search != Search::Found) {
        FileSourceClose(pack);
        return false;
    }

    // Room for the stored bytes rounded up to a whole 4 bytes, and at least 4 more.
    const size_t room = (static_cast<size_t>(entry.dataSize) + 4) & ~size_t{3};
    auto* stored = static_cast<uint8_t*>(std::malloc(room));
    const bool read =
        stored != nullptr && FileSourceSeek(pack, dataPosition) && ReadExactly(pack, stored, entry.dataSize);
    FileSourceClose(pack);
    if (!read) {
        std::free(stored);
        return false;
    }

    int32_t size = 0;
    uint8_t* block = Unpack(stored, entry.dataSize, size);
    std::free(stored);
    if (block == nullptr) return false;

    if (inMemory) {
        resolver.lastBlock = block;
        RegisterMemoryBlock(block, size);
        result = MemoryFileName(block, size);
        return true;
    }
    const BasicString tempFile = WriteTempFile(TextView(entry.name, entry.nameLength), entry.dataOffset,
                                               entry.dataSize, block, size);
    std::free(block);
    if (tempFile.length == 0) return false;
    resolver.lastTempFile = tempFile;
    result = tempFile;
    return true;
}
