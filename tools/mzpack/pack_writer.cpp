/*
 * Builds and reads data packs: each file is stored as its 32-bit unpacked size followed by
 * LZO1X-999 output, the stored blobs lie end to end, then come a directory of length-prefixed
 * names with 32-bit offset and size, a zero end byte, optional zero padding and the trailer.
 * BuildPack calls CompressEntry once per file and can write offsets only after the pack's total
 * length is known. ReadPackDirectory walks the same layout back from the trailer, and UnpackEntry
 * checks and inflates one entry it found. AppendPack reads a target, asks ReadPackDirectory where
 * any earlier pack begins, and overwrites from there. LZO is initialised once, on first use,
 * through LzoReady.
 */
#include "tools/mzpack/pack_writer.h"

#include <lzo/lzo1x.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "runtime/files/byte_order.h"

namespace {

constexpr uint8_t kMagic[3] = {'d', 'a', 'Z'};
// Three magic bytes plus the 32-bit directory offset.
constexpr int64_t kTrailerBytes = 7;
// A name's length is stored in a single byte, so 255 is the longest it can record.
constexpr size_t kMaxNameBytes = 255;
// UnpackEntry applies the same cap to the claimed unpacked size, so anything BuildPack accepts can
// also be unpacked.
constexpr size_t kMaxFileBytes = size_t{1} << 30;
// LZO1X expands at most about 255 times; larger claims are damage.
constexpr uint64_t kMaxExpansion = 256;
// Added on top of compressed bytes × 256 in UnpackEntry so that very short entries still get a
// usable bound; e.g. 10 compressed bytes allow up to 10 × 256 + 1024 = 3584 unpacked bytes.
constexpr uint64_t kExpansionSlack = 1024;

bool LzoReady() {
    // A function-local static runs lzo_init once, on the first call, and later calls return the
    // cached result; C++11 makes that first initialisation thread-safe.
    static const bool ready = lzo_init() == LZO_E_OK;
    return ready;
}

// Writes the low 32 bits least significant byte first; negative offsets keep their
// two's-complement bits, e.g. -20 becomes EC FF FF FF.
void PutInt32(std::vector<uint8_t>& out, int64_t value) {
    const auto bits = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(bits >> shift));
}

// The caller must already have checked that at + 4 lies inside bytes.
int32_t GetInt32(const std::vector<uint8_t>& bytes, int64_t at) { return LoadI32(bytes.data() + at); }

}  // namespace

std::vector<uint8_t> CompressEntry(const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> stored;
    // The 4-byte prefix is what UnpackEntry later uses to size its output buffer and to check the
    // result.
    PutInt32(stored, static_cast<int64_t>(bytes.size()));
    if (!LzoReady()) return stored;
    // The worst case of LZO1X on incompressible input.
    const size_t bound = bytes.size() + bytes.size() / 16 + 64 + 3;
    stored.resize(4 + bound);
    // Scratch memory the 999 compressor needs, allocated on each call.
    std::vector<uint8_t> work(LZO1X_999_MEM_COMPRESS);
    // Passed in as the buffer's capacity; on return it holds the compressed length, which trims
    // stored.
    lzo_uint written = bound;
    lzo1x_999_compress(bytes.data(), bytes.size(), stored.data() + 4, &written, work.data());
    stored.resize(4 + written);
    return stored;
}

// Two passes: the stored blobs go first so that their positions are known, then the directory and
// trailer, whose offsets depend on the final total length.
bool BuildPack(const std::vector<PackFile>& files, const PackLayout& layout, std::vector<uint8_t>& pack,
               std::string& error) {
    pack.clear();
    for (const PackFile& file : files) {
        if (file.name.empty()) {
            error = "a file without a name cannot be packed";
            return false;
        }
        if (file.name.size() > kMaxNameBytes) {
            error = "name longer than 255 bytes: " + file.name;
            return false;
        }
        if (file.bytes.size() > kMaxFileBytes) {
            error = "file larger than 1 GiB: " + file.name;
            return false;
        }
    }
    // Where each file's blob starts in pack and how long it is, kept until the directory is
    // written.
    struct Placed {
        int64_t position;
        int64_t size;
    };
    std::vector<Placed> placed;
    for (const PackFile& file : files) {
        const std::vector<uint8_t> stored = CompressEntry(file.bytes);
        placed.push_back({static_cast<int64_t>(pack.size()), static_cast<int64_t>(stored.size())});
        pack.insert(pack.end(), stored.begin(), stored.end());
    }
    const auto directory = static_cast<int64_t>(pack.size());
    // One byte for the end marker, plus a length byte, the name and 8 bytes of offset and size per
    // entry; e.g. names 'a.txt' and 'b' give 1 + 14 + 10 = 25.
    int64_t directoryBytes = 1;
    for (const PackFile& file : files) directoryBytes += 1 + static_cast<int64_t>(file.name.size()) + 8;
    // Offsets from the end are computed against total, so it must be exact before any offset is
    // written.
    const int64_t total = directory + directoryBytes + layout.paddingBeforeTrailer + kTrailerBytes;
    const int64_t end = layout.absoluteOffsets ? layout.packStart + total : total;
    // This runs only after compression, because only then is the size known; clearing pack means
    // no partial result is returned.
    if (layout.paddingBeforeTrailer < 0 || layout.packStart < 0 || end > INT32_MAX) {
        error = "the pack would not be addressable with 32-bit offsets";
        pack.clear();
        return false;
    }
    // Offsets from the end are negative: position - total.
    auto offset = [&](int64_t position) {
        // e.g. with total 100, a blob at position 0 is stored as -100, and a reader of a 1000-byte
        // file maps it back to 1000 - 100 = 900.
        return layout.absoluteOffsets ? layout.packStart + position : position - total;
    };
    for (size_t i = 0; i < files.size(); ++i) {
        // Fits in one byte because longer names were rejected above.
        pack.push_back(static_cast<uint8_t>(files[i].name.size()));
        pack.insert(pack.end(), files[i].name.begin(), files[i].name.end());
        PutInt32(pack, offset(placed[i].position));
        PutInt32(pack, placed[i].size);
    }
    // The zero length byte ends the directory; ReadPackDirectory stops there, since no name is
    // empty.
    pack.push_back(0);
    // paddingBeforeTrailer was checked to be non-negative, so the cast cannot wrap.
    pack.insert(pack.end(), static_cast<size_t>(layout.paddingBeforeTrailer), uint8_t{0});
    pack.insert(pack.end(), std::begin(kMagic), std::end(kMagic));
    PutInt32(pack, offset(directory));
    return true;
}

// The sign of the trailer's offset selects the mode: negative means counted from the file's end,
// anything else is absolute. packStart ends as the lowest of the directory position and every data
// position.
bool ReadPackDirectory(const std::vector<uint8_t>& file, PackDirectory& directory) {
    directory = PackDirectory{};
    const auto size = static_cast<int64_t>(file.size());
    // A file shorter than the trailer, or one not ending in the magic, holds no pack.
    if (size < kTrailerBytes || std::memcmp(file.data() + size - kTrailerBytes, kMagic, 3) != 0) return false;
    directory.directoryOffset = GetInt32(file, size - 4);
    const bool fromEnd = directory.directoryOffset < 0;
    int64_t at = fromEnd ? size + directory.directoryOffset : directory.directoryOffset;
    const int64_t limit = size - kTrailerBytes;
    // at equal to limit passes here but fails in the loop, which needs at least the end byte
    // before the trailer.
    if (at < 0 || at > limit) return false;
    directory.packStart = at;
    for (;;) {
        // Reaching the trailer without a zero end byte means the directory is malformed.
        if (at >= limit) return false;
        const int64_t length = file[static_cast<size_t>(at)];
        ++at;
        if (length == 0) break;
        // The name, offset and size must all end before the trailer.
        if (at + length + 8 > limit) return false;
        PackDirectoryEntry entry;
        entry.name.assign(reinterpret_cast<const char*>(file.data() + at), static_cast<size_t>(length));
        at += length;
        entry.dataOffset = GetInt32(file, at);
        entry.dataSize = GetInt32(file, at + 4);
        at += 8;
        entry.dataPosition = fromEnd ? size + entry.dataOffset : entry.dataOffset;
        // At least the 4-byte size prefix must be stored, and the blob must lie wholly inside the
        // file.
        if (entry.dataSize < 4 || entry.dataPosition < 0 || entry.dataPosition + entry.dataSize > size) return false;
        // AppendPack relies on this minimum to know where an old pack starts.
        directory.packStart = std::min(directory.packStart, entry.dataPosition);
        directory.entries.push_back(std::move(entry));
    }
    return true;
}

// The bounds checks are repeated because entry need not come from ReadPackDirectory on this same
// file.
bool UnpackEntry(const std::vector<uint8_t>& file, const PackDirectoryEntry& entry, std::vector<uint8_t>& bytes,
                 std::string& error) {
    bytes.clear();
    if (entry.dataSize < 4 || entry.dataPosition < 0 ||
        entry.dataPosition + entry.dataSize > static_cast<int64_t>(file.size())) {
        error = entry.name + ": stored bytes outside the file";
        return false;
    }
    // Read as unsigned, so a negative stored value becomes huge and fails the checks below.
    const auto claimed = static_cast<uint32_t>(GetInt32(file, entry.dataPosition));
    const auto compressed = static_cast<uint64_t>(entry.dataSize - 4);
    // Rejecting an implausible size before resizing stops a bad prefix from allocating gigabytes;
    // e.g. 100 compressed bytes allow at most 100 × 256 + 1024 = 26624 unpacked bytes.
    if (claimed > kMaxFileBytes || claimed > compressed * kMaxExpansion + kExpansionSlack || !LzoReady()) {
        error = entry.name + ": unbelievable unpacked size";
        return false;
    }
    bytes.resize(claimed);
    lzo_uint produced = claimed;
    // The safe decompressor bounds both input and output; produced must then equal claimed
    // exactly, so short output is rejected too.
    const int status = lzo1x_decompress_safe(file.data() + entry.dataPosition + 4, compressed, bytes.data(),
                                             &produced, nullptr);
    if (status != LZO_E_OK || produced != claimed) {
        error = entry.name + ": damaged compressed data";
        // Emptied so that a failed call never hands back partial output.
        bytes.clear();
        return false;
    }
    return true;
}

// Entries that are not regular files, or whose type cannot be determined, are skipped.
bool ReadFolder(const std::string& folder, std::vector<PackFile>& files, std::string& error) {
    namespace fs = std::filesystem;
    files.clear();
    std::error_code code;
    fs::directory_iterator it(folder, code);
    if (code) {
        error = "cannot read the folder " + folder + ": " + code.message();
        return false;
    }
    for (const fs::directory_entry& item : it) {
        if (!item.is_regular_file(code)) continue;
        PackFile file;
        file.name = item.path().filename().string();
        std::ifstream in(item.path(), std::ios::binary);
        // Reads the whole file through stream buffer iterators; an empty file yields an empty
        // entry.
        file.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof()) {
            error = "cannot read " + item.path().string();
            return false;
        }
        files.push_back(std::move(file));
    }
    // Sorting by byte-wise name makes the pack independent of the order in which the directory is
    // iterated.
    std::sort(files.begin(), files.end(), [](const PackFile& a, const PackFile& b) { return a.name < b.name; });
    return true;
}

bool AppendPack(const std::string& target, const std::vector<PackFile>& files, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code code;
    if (!fs::is_regular_file(target, code)) {
        error = "no such file: " + target;
        return false;
    }
    std::vector<uint8_t> old;
    {
        std::ifstream in(target, std::ios::binary);
        old.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof()) {
            error = "cannot read " + target;
            return false;
        }
    }
    // A pack already at the end is replaced: the new one starts where it began.
    PackDirectory existing;
    const int64_t keep =
        ReadPackDirectory(old, existing) ? existing.packStart : static_cast<int64_t>(old.size());
    std::vector<uint8_t> pack;
    // A default PackLayout counts offsets from the end, so the pack stays valid at position keep.
    if (!BuildPack(files, PackLayout{}, pack, error)) return false;
    // Checked before the file is opened for writing, so target is untouched on this error.
    if (keep + static_cast<int64_t>(pack.size()) > INT32_MAX) {
        error = target + " would reach 2 GiB, which packs cannot address";
        return false;
    }
    {
        // Opening with in as well as out avoids truncating the file on open; seekp then moves to
        // keep.
        std::fstream out(target, std::ios::binary | std::ios::in | std::ios::out);
        out.seekp(keep);
        out.write(reinterpret_cast<const char*>(pack.data()), static_cast<std::streamsize>(pack.size()));
        out.flush();
        if (!out) {
            error = "cannot write " + target;
            return false;
        }
    }
    // A new pack shorter than the old one would leave stale bytes after it; cutting to keep plus
    // the pack size makes the new trailer the file's last 7 bytes.
    fs::resize_file(target, static_cast<uintmax_t>(keep) + pack.size(), code);
    if (code) {
        error = "cannot cut " + target + " to its new size: " + code.message();
        return false;
    }
    return true;
}
