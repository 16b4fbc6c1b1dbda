/*
 * Checks the debug log file ErrorLog.txt: where it lies (under the fixture's directory, or /tmp
 * when TMPDIR is unset), that DebugLog appends text unchanged, that ResetDebugLog replaces old
 * content, even a removable directory, with a start line, and that lines go nowhere when the path
 * cannot be written.
 */
#include "runtime/host/debug_log.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"

using DebugLogTest = TempDirTest;

TEST_F(DebugLogTest, LivesInTheTemporaryDirectory) {
    EXPECT_EQ(std::string(DebugLogPath().text), Path("ErrorLog.txt").string());
}

TEST_F(DebugLogTest, AppendsTextAsGivenAndNullAsNULL) {
    DebugLog("timer\n");
    DebugLog("");
    // Writes NULL without a line feed; the next call's leading line feed ends that line, and the
    // empty string adds nothing.
    DebugLog(nullptr);
    DebugLog("\nrbow\n");
    EXPECT_EQ(ReadLog(), "timer\nNULL\nrbow\n");
}

TEST_F(DebugLogTest, ResetStartsANewLog) {
    DebugLog("left from the last run\n");
    ResetDebugLog();
    DebugLog("timer\n");
    EXPECT_EQ(ReadLog(), "Start new log...\ntimer\n");
}

TEST_F(DebugLogTest, ResetRemovesADirectoryInThePlaceOfTheLog) {
    std::filesystem::create_directory(Path("ErrorLog.txt"));
    ResetDebugLog();
    EXPECT_EQ(ReadLog(), "Start new log...\n");
}

TEST_F(DebugLogTest, UnwritableLogDropsLinesSilently) {
    // A directory that cannot be removed (it is not empty) stands in the log's place.
    std::filesystem::create_directories(Path("ErrorLog.txt") / "inside");
    ResetDebugLog();
    DebugLog("dropped\n");
    EXPECT_TRUE(std::filesystem::is_directory(Path("ErrorLog.txt")));
}

TEST_F(DebugLogTest, UnsetTmpdirMeansSlashTmp) {
    unsetenv("TMPDIR");
    EXPECT_STREQ(DebugLogPath().text, "/tmp/ErrorLog.txt");
}
