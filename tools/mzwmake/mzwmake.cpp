// mzwmake: writes an MZW model file from its text description.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/mzwmake/mzw_writer.h"

namespace {

// Printed to stdout for --help with exit status 0, and appended after the message on stderr by
// Usage.
const char kUsage[] =
    "Usage: mzwmake [--force] [--unchecked] DESCRIPTION OUTPUT.mzw\n"
    "       mzwmake --help\n"
    "Writes the MZW model file OUTPUT.mzw from the text DESCRIPTION\n"
    "(the format is described in tools/mzwmake/README.md).\n"
    "  --force      overwrite OUTPUT.mzw when it exists\n"
    "  --unchecked  write the file even when the loader would refuse it\n"
    "               (colour index beyond the table, too few texture coordinates, ...)\n";

// Runtime failures (unreadable input, bad description, refused model, existing or unwritable
// output) end with status 1; command-line mistakes go through Usage and end with 2.
int Fail(const std::string& message) {
    std::fprintf(stderr, "mzwmake: %s\n", message.c_str());
    return 1;
}

int Usage(const std::string& message) {
    std::fprintf(stderr, "mzwmake: %s\n%s", message.c_str(), kUsage);
    return 2;
}

bool ReadText(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // Binary mode keeps the bytes as they are; reaching end of file sets eof and fail but not bad,
    // so only a read error makes this false.
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing before the check makes a failed flush of buffered bytes count as a write failure.
    out.close();
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    bool force = false;
    bool unchecked = false;
    std::vector<std::string> names;
    // Options may appear anywhere and in any order, but --help returns at once, before an unknown
    // option later on the line is seen.
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (argument == "--force") {
            force = true;
        } else if (argument == "--unchecked") {
            unchecked = true;
        } else if (argument.size() > 1 && argument[0] == '-') {
            return Usage("unknown option " + argument);
        } else {
            names.push_back(argument);
        }
    }
    if (names.size() != 2) return Usage("expected a description and an output file");
    const std::string& description = names[0];
    const std::string& output = names[1];

    std::string text;
    if (!ReadText(description, text)) return Fail("cannot read " + description);
    MzwModelData model;
    std::string error;
    if (!ParseMzwDescription(text, model, error)) return Fail(description + ": " + error);
    if (!unchecked && !CheckMzwModel(model, error)) {
        return Fail(description + ": " + error + " (--unchecked writes it anyway)");
    }
    std::error_code code;
    // The error_code overload does not throw; if the check itself fails it reports false and the
    // write goes ahead.
    if (!force && std::filesystem::exists(output, code)) {
        return Fail(output + " exists; --force overwrites it");
    }
    if (!WriteBytes(output, WriteMzwBytes(model))) {
        // Removes the truncated or partly written output so no broken file is left behind.
        std::filesystem::remove(output, code);
        return Fail("cannot write " + output);
    }
    return 0;
}
