// mzpack: appends a folder's files to a file as a data pack, lists a pack and
// unpacks it again.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "runtime/files/byte_order.h"
#include "tools/mzpack/pack_writer.h"

namespace {

const char kUsage[] =
    "Usage: mzpack append TARGET FOLDER   append FOLDER's files as a pack (replaces TARGET's pack)\n"
    "       mzpack list FILE              list the pack at the end of FILE\n"
    "       mzpack extract FILE FOLDER    unpack every entry of FILE's pack into FOLDER\n";

// Reports on stderr and returns 1, distinct from the usage exit code 2 in main.
int Fail(const std::string& message) {
    std::fprintf(stderr, "mzpack: %s\n", message.c_str());
    return 1;
}

bool ReadWhole(const std::string& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Counts as success when the stream shows no error, or only end of file.
    return in.good() || in.eof();
}

// A stored name that names a file inside the folder, not the folder or a way out of it.
bool PlainName(const std::string& name) {
    // The set is built with an explicit length of 3 so that the NUL byte is in it; the bare
    // literal would end at the NUL. This rejects empty, ".", ".." and any name with a slash,
    // backslash or NUL.
    return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

int Append(const std::string& target, const std::string& folder) {
    std::vector<PackFile> files;
    std::string error;
    // A ReadFolder failure skips AppendPack, and whichever call fails fills error.
    if (!ReadFolder(folder, files, error) || !AppendPack(target, files, error)) return Fail(error);
    return 0;
}

int List(const std::string& path) {
    std::vector<uint8_t> file;
    PackDirectory directory;
    if (!ReadWhole(path, file)) return Fail("cannot read " + path);
    if (!ReadPackDirectory(file, directory)) return Fail(path + " carries no readable data pack");
    for (const PackDirectoryEntry& entry : directory.entries) {
        // The second column is the first four bytes of the entry's data as LoadU32 reads them; the
        // third is the stored dataSize. Columns are tab-separated.
        const uint32_t unpacked = LoadU32(file.data() + entry.dataPosition);
        std::printf("%s\t%u\t%d\n", entry.name.c_str(), unpacked, entry.dataSize);
    }
    return 0;
}

int Extract(const std::string& path, const std::string& folder) {
    std::vector<uint8_t> file;
    PackDirectory directory;
    if (!ReadWhole(path, file)) return Fail("cannot read " + path);
    if (!ReadPackDirectory(file, directory)) return Fail(path + " carries no readable data pack");
    std::error_code code;
    // A failure here is not reported by itself; it surfaces as a write failure below.
    std::filesystem::create_directories(folder, code);
    for (const PackDirectoryEntry& entry : directory.entries) {
        // Checked before any bytes of that entry are written. Entries already extracted stay on
        // disk when a later one fails.
        if (!PlainName(entry.name)) return Fail("refusing the stored name " + entry.name);
        std::vector<uint8_t> bytes;
        std::string error;
        if (!UnpackEntry(file, entry, bytes, error)) return Fail(error);
        const std::filesystem::path out = std::filesystem::path(folder) / entry.name;
        std::ofstream stream(out, std::ios::binary | std::ios::trunc);
        stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        stream.close();
        if (!stream) return Fail("cannot write " + out.string());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Argument counts must match exactly; anything else prints the usage on stderr and returns 2.
    if (argc == 4 && std::strcmp(argv[1], "append") == 0) return Append(argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "list") == 0) return List(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "extract") == 0) return Extract(argv[2], argv[3]);
    std::fputs(kUsage, stderr);
    return 2;
}
