// Writing and reading data packs: LZO1X-compressed files behind a directory and
// a 7-byte trailer ("daZ", then the directory offset), ready to be appended to
// any file. Packs written here count every offset from their own end, so they
// stay valid wherever they land.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PackFile {
    std::string name;            // 1 to 255 bytes, stored as given
    std::vector<uint8_t> bytes;  // the unpacked contents
};

struct PackLayout {
    // Absolute offsets (counted from the start of the file that will hold the
    // pack) instead of offsets from the end; the pack is then only valid when
    // it begins at packStart.
    bool absoluteOffsets = false;
    int64_t packStart = 0;
    // Zero bytes between the directory's end marker and the trailer.
    int32_t paddingBeforeTrailer = 0;
};

// One directory entry as read back.
struct PackDirectoryEntry {
    std::string name;
    int32_t dataOffset = 0;     // as stored
    int32_t dataSize = 0;       // stored bytes: the unpacked size (4 bytes), then LZO1X data
    int64_t dataPosition = 0;   // where the stored bytes begin in the file
};

struct PackDirectory {
    int64_t packStart = 0;      // the lowest position the pack occupies
    int32_t directoryOffset = 0;
    std::vector<PackDirectoryEntry> entries;
};

// The stored form of one file: its size as 32-bit little-endian, then the
// LZO1X-999-compressed bytes.
std::vector<uint8_t> CompressEntry(const std::vector<uint8_t>& bytes);

// The bytes of a pack holding files in the given order. False, with a message
// in error, for a name of 0 or more than 255 bytes, a file above 1 GiB, or a
// pack that 32-bit offsets cannot address.
bool BuildPack(const std::vector<PackFile>& files, const PackLayout& layout, std::vector<uint8_t>& pack,
               std::string& error);

// Reads the directory of the pack at the end of file. False when file does not
// end in a trailer or its directory does not lie wholly inside it.
bool ReadPackDirectory(const std::vector<uint8_t>& file, PackDirectory& directory);

// Unpacks one entry. False, with a message in error, when its data are damaged.
bool UnpackEntry(const std::vector<uint8_t>& file, const PackDirectoryEntry& entry, std::vector<uint8_t>& bytes,
                 std::string& error);

// The regular files of folder (not its subfolders), sorted by name. False,
// with a message in error, when the folder or a file cannot be read.
bool ReadFolder(const std::string& folder, std::vector<PackFile>& files, std::string& error);

// Appends a pack of files to target; a pack that target already ends in is
// replaced, not nested. False, with a message in error, on failure; target is
// then unchanged unless writing itself failed.
bool AppendPack(const std::string& target, const std::vector<PackFile>& files, std::string& error);
