/*
 * Tests the path commands in a temporary directory that QueryTest makes the current one, so
 * relative names such as "folder" resolve inside it. The fixture adds a nested folder holding one
 * file, a plain file, a link to each and a link that leads nowhere; the commands accept '\' or '/'
 * separators and answer 1 or 0.
 */
#include "runtime/files/path_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "files/query_fixture.h"

namespace fs = std::filesystem;

namespace {

// Copies exactly length bytes, so the result does not rely on a terminating zero.
std::string Text(const BasicString& s) { return std::string(s.text, static_cast<size_t>(s.length)); }

}  // namespace

class PathCommandsTest : public QueryTest {
protected:
    void SetUp() override {
        QueryTest::SetUp();
        fs::create_directories(Path("folder/inner"));
        std::ofstream(Path("folder/inner/kept.txt")) << "kept";
        std::ofstream(Path("file.txt")) << "x";
        fs::create_directory_symlink(Path("folder"), Path("folder-link"));
        fs::create_symlink(Path("file.txt"), Path("file-link"));
        // gone is never created, so this link leads nowhere.
        fs::create_symlink(Path("gone"), Path("broken-link"));
    }
};

TEST_F(PathCommandsTest, IsFileAndIsDirectoryTellKinds) {
    struct Case {
        const char* name;
        int32_t file;
        int32_t directory;
    };
    const Case cases[] = {
        {"file.txt", 1, 0},
        {"folder", 0, 1},
        {"folder/inner/", 0, 1},
        {"folder\\inner\\kept.txt", 1, 0},  // the program's '\' separators
        {"folder-link", 0, 1},              // a link counts as what it leads to
        {"file-link", 1, 0},
        {"broken-link", 0, 0},
        {"missing", 0, 0},
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsFile(c.name), c.file);
        EXPECT_EQ(IsDirectory(c.name), c.directory);
    }
    // An absolute name is used as it stands rather than joined to the current directory.
    const std::string absolute = Path("folder").string();
    EXPECT_EQ(IsDirectory(absolute.c_str()), 1);
}

TEST_F(PathCommandsTest, MakeDirectoryMakesOneLevelOnce) {
    EXPECT_EQ(MakeDirectory("made"), 1);
    EXPECT_TRUE(fs::is_directory(Path("made")));
    // Making a directory that already exists reports 0.
    EXPECT_EQ(MakeDirectory("made"), 0);
    EXPECT_EQ(MakeDirectory("made\\sub"), 1);
    EXPECT_TRUE(fs::is_directory(Path("made/sub")));
    // Only the last level is made; a missing parent fails and no part of the path is created.
    EXPECT_EQ(MakeDirectory("no/such/parent"), 0);
    EXPECT_FALSE(fs::exists(Path("no")));
    EXPECT_EQ(MakeDirectory(""), 0);
}

TEST_F(PathCommandsTest, DeletePathRemovesOnlyTheNameItself) {
    // A link to a directory goes as a link: the directory and what it holds stay.
    EXPECT_EQ(DeletePath("folder-link"), 1);
    EXPECT_FALSE(fs::is_symlink(Path("folder-link")));
    EXPECT_EQ(TempDirTest::ReadFile(Path("folder/inner/kept.txt")), "kept");

    // A directory that is not empty stays, with its contents.
    EXPECT_EQ(DeletePath("folder"), 0);
    EXPECT_EQ(DeletePath("folder/inner"), 0);
    EXPECT_EQ(TempDirTest::ReadFile(Path("folder/inner/kept.txt")), "kept");

    EXPECT_EQ(DeletePath("file-link"), 1);  // the link, not the file
    EXPECT_TRUE(fs::exists(Path("file.txt")));
    // A link whose target is missing still counts as a name that can be removed.
    EXPECT_EQ(DeletePath("broken-link"), 1);
    EXPECT_FALSE(fs::is_symlink(Path("broken-link")));

    EXPECT_EQ(DeletePath("folder\\inner\\kept.txt"), 1);
    // With its only file gone the inner folder is empty and can now be removed.
    EXPECT_EQ(DeletePath("folder/inner"), 1);  // empty now
    EXPECT_FALSE(fs::exists(Path("folder/inner")));
    EXPECT_EQ(DeletePath("file.txt"), 1);
    EXPECT_FALSE(fs::exists(Path("file.txt")));

    EXPECT_EQ(DeletePath("missing"), 0);
    EXPECT_EQ(DeletePath(""), 0);
}

TEST_F(PathCommandsTest, SlashPathTurnsBackslashesInPlace) {
    BasicString path("C:\\games\\save\\");
    // 14 is the length of the path, unchanged because each backslash becomes one slash.
    EXPECT_EQ(SlashPath(path), 14);
    EXPECT_EQ(Text(path), "C:/games/save/");
    BasicString empty;
    EXPECT_EQ(SlashPath(empty), 0);
}

TEST_F(PathCommandsTest, CurrentDirectoryAlwaysEndsInSlash) {
    EXPECT_EQ(Text(CurrentDirectory()), dir_.string() + "/");
    // At the root the answer is "/" and not "//"; TearDown restores the working directory.
    fs::current_path("/");
    EXPECT_EQ(Text(CurrentDirectory()), "/");
}

TEST_F(PathCommandsTest, ChangeDirectorySetsTheLastError) {
    // The error is set beforehand so that a success visibly resets it.
    SetLastError(kErrorNoSuchFile);
    EXPECT_EQ(ChangeDirectory("folder\\inner"), 1);
    EXPECT_EQ(LastErrorCode(), kErrorSuccess);
    EXPECT_EQ(fs::current_path(), Path("folder/inner"));

    EXPECT_EQ(ChangeDirectory("kept.txt"), 0);  // a file
    EXPECT_EQ(LastErrorCode(), kErrorNoSuchFile);
    EXPECT_EQ(ChangeDirectory(".."), 1);
    EXPECT_EQ(LastErrorCode(), kErrorSuccess);
    EXPECT_EQ(ChangeDirectory("missing"), 0);
    EXPECT_EQ(LastErrorCode(), kErrorNoSuchFile);
    // Failed changes leave the working directory where the last success put it.
    EXPECT_EQ(fs::current_path(), Path("folder"));
}
