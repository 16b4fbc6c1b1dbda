// The pathfind example, run as a program on grid files.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/run_command.h"
#include "support/temp_dir.h"

namespace {

// Grid writes the text in binary mode, so "\r\n" line ends reach the program unchanged, and
// returns the file's path in the temporary folder.
class PathfindTest : public TempDirTest {
protected:
    std::string Grid(const std::string& name, const std::string& text) {
        std::ofstream(Path(name), std::ios::binary) << text;
        return Path(name).string();
    }

    // DISPLAY and WAYLAND_DISPLAY are removed from the program's environment; PATHFIND_PATH is a
    // string literal joined to the quoted command.
    static CommandRun Pathfind(const std::string& arguments) {
        return RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY '" PATHFIND_PATH "' " + arguments);
    }
};

// The expensive top row of the detour case: around by cost, straight on greedily.
const char kDetour[] =
    "6 2\n"
    "1 9 9 9 9 1\n"
    "1 1 1 1 1 1\n";

}  // namespace

TEST_F(PathfindTest, PrintsTheCellsFromStartToGoal) {
    const std::string grid = Grid("detour.txt", kDetour);
    const struct {
        const char* options;
        const char* output;
    } cases[] = {
        {"", "8\n0 0\n0 1\n1 1\n2 1\n3 1\n4 1\n5 1\n5 0\n"},
        {"--weight 0", "8\n0 0\n0 1\n1 1\n2 1\n3 1\n4 1\n5 1\n5 0\n"},
        {"--weight 1", "6\n0 0\n1 0\n2 0\n3 0\n4 0\n5 0\n"},
        {"--weight 7", "6\n0 0\n1 0\n2 0\n3 0\n4 0\n5 0\n"},
    };
    // Output is the number of cells, then one "x y" line per cell from start to goal; weights 0
    // and the default go around the expensive row in 8 cells, while 1 and 7 go straight through in
    // 6.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        const CommandRun run = Pathfind("'" + grid + "' 0 0 5 0 " + c.options);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.output, c.output);
    }
    // Options may come first; blanks, tabs and line ends of either kind are fine.
    const std::string loose = Grid("loose.txt", " 3\t1 \r\n1  nan 1e-3\r\n\n");
    // The grid is 3 x 1 with values 1, nan and 1e-3, read through tabs, blanks and "\r\n"; the
    // wall in the middle leaves no path from (2, 0) to (0, 0).
    const CommandRun run = Pathfind("--weight 0.5 '" + loose + "' 2 0 0 0");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "0\n");  // the middle cell is no number: a wall
    const std::string row = Grid("row.txt", "3 1\n1 1 1\n");
    // Start to goal may run right to left; the cells are still printed from the start.
    EXPECT_EQ(Pathfind("'" + row + "' 2 0 0 0").output, "3\n2 0\n1 0\n0 0\n");
}

TEST_F(PathfindTest, NoPathPrintsZero) {
    // Walls come from 0 and -1 alike; a walled-off goal, an all-wall grid and a goal on a wall
    // each print 0 with status 0, since finding no path is no error.
    const std::string walled = Grid("walled.txt", "3 2\n1 0 1\n1 -1 1\n");
    const std::string allWalls = Grid("walls.txt", "2 1\n0 0\n");
    const std::string goalOnWall = Grid("goal.txt", "2 1\n1 0\n");
    for (const std::string& file : {walled, allWalls, goalOnWall}) {
        const CommandRun run = Pathfind("'" + file + "' 0 0 1 0");
        EXPECT_EQ(run.status, 0) << file;
        EXPECT_EQ(run.output, "0\n") << file;
    }
}

TEST_F(PathfindTest, RefusesMalformedFilesAndCells) {
    const struct {
        const char* name;
        const char* text;  // null: no such file
        const char* cells;
        const char* message;
    } cases[] = {
        {"no file", nullptr, "0 0 1 0", "cannot read"},
        {"empty file", "", "0 0 1 0", ":1: the first line must be \"W H\""},
        {"one size", "3\n1 1 1\n", "0 0 1 0", ":1: the first line must be \"W H\""},
        {"three sizes", "3 1 1\n1 1 1\n", "0 0 1 0", ":1: the first line must be \"W H\""},
        {"zero width", "0 1\n\n", "0 0 1 0", ":1: the first line must be \"W H\""},
        {"fractional size", "2.5 1\n1 1\n", "0 0 1 0", ":1: the first line must be \"W H\""},
        {"too many cells", "65536 65536\n", "0 0 1 0", ":1: the grid has more cells than an array holds"},
        {"short row", "3 2\n1 1 1\n1 1\n", "0 0 1 0", ":3: expected 3 numbers, found 2"},
        {"long row", "2 1\n1 1 1\n", "0 0 1 0", ":2: expected 2 numbers, found 3"},
        {"a word", "2 1\n1 x\n", "0 0 1 0", ":2: not a number: x"},
        {"too few rows", "2 3\n1 1\n1 1\n", "0 0 1 0", ":4: the grid ends after 2 of 3 rows"},
        {"too many rows", "2 1\n1 1\n\n1 1\n", "0 0 1 0", ":4: more than 1 rows"},
        {"start outside", "2 1\n1 1\n", "2 0 1 0", "the start lies outside the 2 x 1 grid"},
        {"goal outside", "2 1\n1 1\n", "0 0 0 -1", "the goal lies outside the 2 x 1 grid"},
        {"start on the goal", "2 1\n1 1\n", "1 0 1 0", "the start and the goal are the same cell"},
    };
    // Each bad file or cell ends with status 2 and a message beginning "pathfind: "; file errors
    // carry ":N:" with the line they were found on, even the line past the end of a short file.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without text the file is never written, so the program is given a name that does not
        // exist.
        const std::string file = c.text != nullptr ? Grid("grid.txt", c.text) : Path("missing.txt").string();
        const CommandRun run = Pathfind("'" + file + "' " + c.cells);
        EXPECT_EQ(run.status, 2);
        // rfind from position 0 tests only whether the output starts with the prefix.
        EXPECT_EQ(run.output.rfind("pathfind: ", 0), 0u) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    }
}

TEST_F(PathfindTest, RefusesWrongArguments) {
    const std::string grid = Grid("detour.txt", kDetour);
    const struct {
        const char* arguments;
        const char* message;
    } cases[] = {
        {"", "usage: pathfind GRIDFILE SX SY GX GY [--weight W]"},
        {"GRID 0 0 5", "usage:"},
        {"GRID 0 0 5 0 1", "usage:"},
        {"GRID 0 0 5 x", "usage:"},
        {"GRID 0 0 5.5 0", "usage:"},
        {"GRID 0 0 5 99999999999", "usage:"},
        {"GRID 0 0 5 0 --weight", "--weight needs a number"},
        {"GRID 0 0 5 0 --weight heavy", "the weight is not a number: heavy"},
        {"GRID 0 0 5 0 --diagonal", "unknown option --diagonal"},
    };
    for (const auto& c : cases) {
        std::string arguments = c.arguments;
        // "GRID" is replaced by the quoted grid path; 99999999999 lies outside a 32-bit int and
        // gets the usage message like any other bad cell.
        if (arguments.rfind("GRID", 0) == 0) arguments.replace(0, 4, "'" + grid + "'");
        SCOPED_TRACE(arguments);
        const CommandRun run = Pathfind(arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    }
}
