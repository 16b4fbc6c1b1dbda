// The built converter, run as a program.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace {

std::string Output(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    char piece[512];
    size_t got = 0;
    while ((got = std::fread(piece, 1, sizeof piece, pipe)) > 0) output.append(piece, got);
    pclose(pipe);
    return output;
}

}  // namespace

using ConverterTest = TempDirTest;

TEST_F(ConverterTest, HelpPrintsTheUsageTextPackedIntoTheExecutable) {
    // Run from a folder without usage.txt: a file on disk would win over the pack.
    ASSERT_FALSE(std::filesystem::exists(Path("usage.txt")));
    const std::string output = Output("cd '" + dir_.string() + "' && '" MZAEXPORT_PATH "' --help");
    const std::string expected = ReadFile(MZ_APP_DATA_DIR "/usage.txt");
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(output, expected);
}

TEST_F(ConverterTest, UsageErrorsPrintTheSameTextOnStandardError) {
    const std::string output = Output("cd '" + dir_.string() + "' && '" MZAEXPORT_PATH "' --bad 2>&1 >/dev/null");
    const std::string expected = ReadFile(MZ_APP_DATA_DIR "/usage.txt");
    EXPECT_EQ(output.rfind(expected, 0), 0u) << output;
}
