// The built converter, run as a program.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/run_command.h"
#include "support/temp_dir.h"

using ConverterTest = TempDirTest;

TEST_F(ConverterTest, HelpPrintsTheUsageTextPackedIntoTheExecutable) {
    // Run from a folder without usage.txt: a file on disk would win over the pack.
    ASSERT_FALSE(std::filesystem::exists(Path("usage.txt")));
    const std::string output = RunCommand("cd '" + dir_.string() + "' && '" MZAEXPORT_PATH "' --help").output;
    const std::string expected = ReadFile(MZ_APP_DATA_DIR "/usage.txt");
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(output, expected);
}

TEST_F(ConverterTest, UsageErrorsPrintTheSameTextOnStandardError) {
    const std::string output =
        RunCommand("cd '" + dir_.string() + "' && '" MZAEXPORT_PATH "' --bad 2>&1 >/dev/null").output;
    const std::string expected = ReadFile(MZ_APP_DATA_DIR "/usage.txt");
    EXPECT_EQ(output.rfind(expected, 0), 0u) << output;
}
