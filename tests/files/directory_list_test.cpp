#include "runtime/files/directory_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/query_fixture.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Names(const BasicArray<BasicString>& array) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < array.count; ++i) names.emplace_back(array.data[i].text);
    return names;
}

}  // namespace

TEST(WildcardMatchTest, MatchesAsTheFileListsDo) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    const Case cases[] = {
        {"*.*", "readme", true},  // "*.*" matches every name, with a point or not
        {"*.*", ".hidden", true},
        {"*", "", true},
        {"", "", true},
        {"", "a", false},
        {"*.txt", "notes.txt", true},
        {"*.txt", "NOTES.TXT", true},  // either case
        {"*.TXT", "notes.txt", true},
        {"*.txt", "notes.txt.bak", false},
        {"*.txt", "a.txt.txt", true},  // backtracking to the last '*'
        {"a*b*c", "axxbyybzc", true},
        {"a*b*c", "axxbyybz", false},
        {"?.png", "a.png", true},
        {"?.png", "ab.png", false},
        {"a?c", "a.c", false},  // '?' never matches '.'
        {"a*c", "a.c", true},
        {"save??", "save01", true},
        {"save??", "save1", false},
        {"name**", "name", true},  // trailing '*'s match nothing
        {"name*?", "name", false},
        {"\xC4*", "\xC4rger", true},
        {"\xE4*", "\xC4rger", false},  // only ASCII letters fold
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " / " + c.name);
        EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.match);
    }
}

class ListDirectoryTest : public QueryTest {
protected:
    void SetUp() override {
        QueryTest::SetUp();
        for (const char* name : {"b.txt", "a.txt", "A.txt", "c.TXT", "readme", "x.png"}) {
            std::ofstream(Path(name)) << name;
        }
        for (const char* name : {"Zeta", "alpha", "beta.txt"}) fs::create_directory(Path(name));
        fs::create_directory_symlink(Path("alpha"), Path("link-to-alpha"));
        fs::create_symlink(Path("gone"), Path("broken.txt"));
        ArrayDim(result_, 3);  // the listing replaces whatever the array held
    }

    BasicArray<BasicString> result_;
};

TEST_F(ListDirectoryTest, DirectoriesFirstThenMatchingFilesEachSortedIgnoringCase) {
    const double count = ListDirectory("*.txt", result_);
    // Directories whatever the pattern (a link to one counts as one); files
    // that match, a broken link among them. Names equal but for case come in
    // byte order, so that the listing is always the same.
    EXPECT_EQ(Names(result_), (std::vector<std::string>{".", "..", "alpha", "beta.txt", "link-to-alpha", "Zeta",
                                                         "A.txt", "a.txt", "b.txt", "broken.txt", "c.TXT"}));
    EXPECT_EQ(count, 5 + 65536.0 * 6);
    EXPECT_EQ(result_.dims, 1);

    EXPECT_EQ(ListDirectory("*.*", result_), 7 + 65536.0 * 6);
    EXPECT_EQ(Names(result_).back(), "x.png");
    EXPECT_EQ(ListDirectory("nothing", result_), 65536.0 * 6);
}

TEST_F(ListDirectoryTest, ListsTheCurrentDirectoryReachedThroughALink) {
    std::ofstream(Path("alpha/inside.txt")) << "in";
    fs::current_path(Path("link-to-alpha"));
    EXPECT_EQ(ListDirectory("*.*", result_), 1 + 65536.0 * 2);
    EXPECT_EQ(Names(result_), (std::vector<std::string>{".", "..", "inside.txt"}));
}

TEST_F(ListDirectoryTest, AnEmptyDirectoryHoldsOnlyItsTwoEntries) {
    fs::current_path(Path("Zeta"));
    EXPECT_EQ(ListDirectory("*.*", result_), 65536.0 * 2);
    EXPECT_EQ(Names(result_), (std::vector<std::string>{".", ".."}));
}

TEST_F(ListDirectoryTest, AnUnreadableDirectoryGivesAnEmptyArray) {
    fs::current_path(Path("Zeta"));
    fs::remove(Path("Zeta"));  // the current directory is gone
    EXPECT_EQ(ListDirectory("*.*", result_), 0);
    EXPECT_EQ(result_.count, 0);
}
