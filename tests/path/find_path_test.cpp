// FindPath: paths worked out by hand from the search rules, the result's
// layout, refusals, walls and odd values, and a comparison with the plain
// literal search on thousands of small grids.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "path/literal_planner.h"
#include "runtime/path/find_path.h"
#include "runtime/values/basic_array.h"
#include "runtime/values/last_error.h"

namespace {

using Path = std::vector<std::pair<int32_t, int32_t>>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A width x height grid from its values row by row (y = 0 first); height 0
// makes a one-dimensional array.
void MakeGrid(BasicArray<double>& grid, int32_t width, int32_t height, const std::vector<double>& values) {
    ArrayDim(grid, width, height);
    for (size_t i = 0; i < values.size(); ++i) grid.data[i] = values[i];
}

// The result's cells, read through the array's own access.
Path Cells(BasicArray<double>& result) {
    Path cells;
    for (int32_t i = 0; i < result.size1; ++i) {
        cells.emplace_back(static_cast<int32_t>(ArrayElement(result, i, 0)),
                           static_cast<int32_t>(ArrayElement(result, i, 1)));
    }
    return cells;
}

Path Find(int32_t width, int32_t height, const std::vector<double>& values, double weight, int32_t sx, int32_t sy,
          int32_t gx, int32_t gy) {
    BasicArray<double> grid, result;
    MakeGrid(grid, width, height, values);
    const int32_t count = FindPath(grid, result, weight, sx, sy, gx, gy);
    EXPECT_EQ(count, result.size1);
    return Cells(result);
}

// Value 4 costs 2, 2 costs 1.5, 1 costs 1.25: exact in floats, so the sums in
// the hand-worked traces are exact too.
struct HandCase {
    const char* name;
    int32_t width, height;
    std::vector<double> values;
    int32_t sx, sy, gx, gy;
    std::vector<double> weights;
    Path path;
};

const HandCase kHandCases[] = {
    {"a row of three", 3, 1, {1, 1, 1}, 0, 0, 2, 0, {0, 0.5, 0.75, 1}, {{0, 0}, {1, 0}, {2, 0}}},
    // Every cell costs 2. Right (visited before down) enters first, and
    // among equal f the first in leaves first: along the top, then down.
    {"even ground, down-right: right first",
     3,
     3,
     {1, 1, 1, 1, 1, 1, 1, 1, 1},
     0,
     0,
     2,
     2,
     {0, 0.5, 0.75, 1},
     {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}}},
    // Up is visited before left: up the right side, then along the top.
    {"even ground, up-left: up first",
     3,
     3,
     {1, 1, 1, 1, 1, 1, 1, 1, 1},
     2,
     2,
     0,
     0,
     {0, 0.5, 0.75, 1},
     {{2, 2}, {2, 1}, {2, 0}, {1, 0}, {0, 0}}},
    // The top row between start and goal costs 2 a cell, the row below
    // 1.1111112. By cost (weight 0) and as g + h (0.5) the detour below is
    // cheaper, 7.78 against 9.11; from 0.75 on the pull of the goal wins: f
    // of the next top cell (3.5, 3.25, 3, 2.75) stays below that of any cell
    // of the bottom row (4.78, 4.53, ...).
    {"an expensive straight way, cheap detour: by cost",
     6,
     2,
     {1, 9, 9, 9, 9, 1, 1, 1, 1, 1, 1, 1},
     0,
     0,
     5,
     0,
     {0, 0.5},
     {{0, 0}, {0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {5, 0}}},
    {"an expensive straight way, cheap detour: greedy",
     6,
     2,
     {1, 9, 9, 9, 9, 1, 1, 1, 1, 1, 1, 1},
     0,
     0,
     5,
     0,
     {0.75, 1},
     {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}},
    // Greedy (f = h). The start (2, 0) is a wall, which does not matter.
    // (1, 0) leaves first (f 3, in before (2, 1)) and reaches (1, 1) at g 4;
    // (1, 1) (f 2) reaches (0, 1) at 5.25 and is closed. (2, 1) then finds
    // (1, 1) at 3.5 < 4 and opens it again; taken again it improves (0, 1)
    // to 4.75, and the path runs through the cheaper way: cost 8.75 where
    // keeping the first way to (1, 1) would cost 9.25.
    {"a closed cell opened again",
     3,
     4,
     {4, 4, 0, 1, 4, 2, 1, 0, 0, 2, 1, 2},
     2,
     0,
     1,
     3,
     {1},
     {{2, 0}, {2, 1}, {1, 1}, {0, 1}, {0, 2}, {0, 3}, {1, 3}}},
    // A winding corridor between walls (0 and below, not a number).
    {"a corridor",
     4,
     3,
     {1, 0, 1, 1, 1, -2, 1, kNaN, 1, 1, 1, 1},
     0,
     0,
     3,
     0,
     {0, 0.5, 1},
     {{0, 0}, {0, 1}, {0, 2}, {1, 2}, {2, 2}, {2, 1}, {2, 0}, {3, 0}}},
    {"a wall start", 3, 1, {0, 1, 1}, 0, 0, 2, 0, {0.5}, {{0, 0}, {1, 0}, {2, 0}}},
};

}  // namespace

TEST(FindPathTest, HandWorkedPaths) {
    for (const HandCase& c : kHandCases) {
        for (const double weight : c.weights) {
            SCOPED_TRACE(std::string(c.name) + ", weight " + std::to_string(weight));
            EXPECT_EQ(Find(c.width, c.height, c.values, weight, c.sx, c.sy, c.gx, c.gy), c.path);
        }
    }
}

TEST(FindPathTest, TheResultIsNRowsOfXAndYLaidOutFirstIndexFastest) {
    BasicArray<double> grid, result;
    MakeGrid(grid, 3, 3, {1, 1, 1, 1, 1, 1, 1, 1, 1});
    ArrayDim(result, 10, 3);  // an earlier shape goes entirely
    ASSERT_EQ(FindPath(grid, result, 0.5, 0, 0, 2, 2), 5);
    EXPECT_EQ(result.dims, 2);
    EXPECT_EQ(result.size1, 5);
    EXPECT_EQ(result.size2, 2);
    EXPECT_EQ(result.size3, 0);
    EXPECT_EQ(result.count, 10);
    const double laidOut[] = {0, 1, 2, 2, 2, 0, 0, 0, 1, 2};  // the x column, then the y column
    for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(result.data[i], laidOut[i]) << i;
}

TEST(FindPathTest, RefusalsReturnZeroAndLeaveTheResultAlone) {
    const std::vector<double> open3x2 = {1, 1, 1, 1, 1, 1};
    const struct {
        const char* name;
        std::vector<double> values;
        int32_t width, height;
        int32_t sx, sy, gx, gy;
    } cases[] = {
        {"start left of the grid", open3x2, 3, 2, -1, 0, 2, 1},
        {"start right of the grid", open3x2, 3, 2, 3, 0, 2, 1},
        {"start above the grid", open3x2, 3, 2, 0, -1, 2, 1},
        {"start below the grid", open3x2, 3, 2, 0, 2, 2, 1},
        {"goal left of the grid", open3x2, 3, 2, 0, 0, -1, 1},
        {"goal right of the grid", open3x2, 3, 2, 0, 0, 3, 1},
        {"goal above the grid", open3x2, 3, 2, 0, 0, 2, -1},
        {"goal below the grid", open3x2, 3, 2, 0, 0, 2, 2},
        {"goal below a grid of one row", {1, 1, 1}, 3, 0, 0, 0, 2, 1},
        {"start and goal the same cell", open3x2, 3, 2, 1, 1, 1, 1},
        {"no passable cell", {0, -1, kNaN, -kInf, 0, 0}, 3, 2, 0, 0, 2, 1},
        {"an empty grid", {}, 0, 0, 0, 0, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BasicArray<double> grid, result;
        if (c.width > 0) MakeGrid(grid, c.width, c.height, c.values);
        ArrayDim(result, 2, 3);
        result.data[5] = 42;
        const double* storage = result.data;
        ClearLastError();
        EXPECT_EQ(FindPath(grid, result, 0.5, c.sx, c.sy, c.gx, c.gy), 0);
        EXPECT_EQ(result.data, storage);
        EXPECT_EQ(result.size1, 2);
        EXPECT_EQ(result.size2, 3);
        EXPECT_EQ(result.data[5], 42);
        EXPECT_EQ(LastErrorCode(), kErrorSuccess);
    }
}

TEST(FindPathTest, NoPathEmptiesTheResult) {
    const struct {
        const char* name;
        int32_t width, height;
        std::vector<double> values;
        int32_t gx, gy;
    } cases[] = {
        {"goal on a wall", 3, 1, {1, 1, 0}, 2, 0},
        {"goal on a cell of not a number", 3, 1, {1, 1, kNaN}, 2, 0},
        {"goal behind a wall", 3, 2, {1, 0, 1, 1, -1, 1}, 2, 1},
        {"goal behind a cell of not a number", 3, 1, {1, kNaN, 1}, 2, 0},
        {"start walled in", 3, 1, {1, -kInf, 1}, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BasicArray<double> grid, result;
        MakeGrid(grid, c.width, c.height, c.values);
        ArrayDim(result, 4, 2);
        EXPECT_EQ(FindPath(grid, result, 0.5, 0, 0, c.gx, c.gy), 0);
        EXPECT_EQ(result.size1, 0);
        EXPECT_EQ(result.size2, 0);
        EXPECT_EQ(result.count, 0);
        EXPECT_EQ(result.dims, 0);
    }
}

TEST(FindPathTest, ExtremeValuesAreHeldToTheFloatRange) {
    // +inf and a value beyond the float range count as the largest float, so
    // that cell costs 2 and the others barely more than 1: through it (3)
    // still beats the way around (4).
    const Path through = {{0, 0}, {1, 0}, {2, 0}};
    for (const double huge : {kInf, 1e300, 3.4028234663852886e38}) {
        SCOPED_TRACE(huge);
        EXPECT_EQ(Find(3, 2, {1, huge, 1, 1, 1, 1}, 0.5, 0, 0, 2, 0), through);
    }
    // Beside a large cell the rest cost barely more than 1: the way around
    // the cell costing 2 (4 steps) loses to the 3 through it.
    EXPECT_EQ(Find(3, 2, {1, 1e300, 1e-300, 1, 1, 1}, 0.5, 0, 0, 2, 0), through);
    // A tiny positive value is no wall.
    EXPECT_EQ(Find(3, 1, {1, 1e-300, 1}, 0.5, 0, 0, 2, 0), through);
    EXPECT_EQ(Find(3, 1, {4.9e-324, 4.9e-324, 4.9e-324}, 0.5, 0, 0, 2, 0), through);
}

TEST(FindPathTest, WeightsAreHeldToZeroToOne) {
    // The expensive top row: weight 0 goes around below, weight 1 straight on.
    const std::vector<double> values = {1, 9, 9, 9, 9, 1, 1, 1, 1, 1, 1, 1};
    const Path byCost = Find(6, 2, values, 0, 0, 0, 5, 0);
    const Path greedy = Find(6, 2, values, 1, 0, 0, 5, 0);
    ASSERT_NE(byCost, greedy);
    EXPECT_EQ(Find(6, 2, values, -3, 0, 0, 5, 0), byCost);
    EXPECT_EQ(Find(6, 2, values, -kInf, 0, 0, 5, 0), byCost);
    EXPECT_EQ(Find(6, 2, values, kNaN, 0, 0, 5, 0), byCost);
    EXPECT_EQ(Find(6, 2, values, 7, 0, 0, 5, 0), greedy);
    EXPECT_EQ(Find(6, 2, values, kInf, 0, 0, 5, 0), greedy);
}

TEST(FindPathTest, GridShapes) {
    // One dimension: one row high.
    EXPECT_EQ(Find(3, 0, {1, 1, 1}, 0.5, 0, 0, 2, 0), (Path{{0, 0}, {1, 0}, {2, 0}}));
    EXPECT_EQ(Find(3, 0, {1, 1, 1}, 0.5, 2, 0, 0, 0), (Path{{2, 0}, {1, 0}, {0, 0}}));
    // One column.
    EXPECT_EQ(Find(1, 3, {1, 1, 1}, 0.5, 0, 2, 0, 0), (Path{{0, 2}, {0, 1}, {0, 0}}));
    // Three dimensions: the first plane is the grid; the second (all walls
    // where the first is open and open where it is walled) plays no part.
    BasicArray<double> grid, result;
    ArrayDim(grid, 2, 2, 2);
    const double planes[] = {1, 0, 1, 1, 0, 1, 0, 0};
    for (int32_t i = 0; i < 8; ++i) grid.data[i] = planes[i];
    ASSERT_EQ(FindPath(grid, result, 0.5, 0, 0, 1, 1), 3);
    EXPECT_EQ(Cells(result), (Path{{0, 0}, {0, 1}, {1, 1}}));
}

TEST(FindPathTest, TheGridCanBeTheResultArray) {
    const std::vector<double> values = {1, 9, 9, 9, 9, 1, 1, 1, 1, 1, 1, 1};
    for (const double weight : {0.0, 1.0}) {
        BasicArray<double> both;
        MakeGrid(both, 6, 2, values);
        const int32_t count = FindPath(both, both, weight, 0, 0, 5, 0);
        EXPECT_EQ(count, both.size1);
        EXPECT_EQ(Cells(both), Find(6, 2, values, weight, 0, 0, 5, 0));
    }
    // No path: the shared array becomes 0 x 0.
    BasicArray<double> walled;
    MakeGrid(walled, 3, 1, {1, 0, 1});
    EXPECT_EQ(FindPath(walled, walled, 0.5, 0, 0, 2, 0), 0);
    EXPECT_EQ(walled.count, 0);
}

// Thousands of small grids against the literal search: few distinct values
// and weights, so that equal f, equal costs and reopened cells are common.
TEST(FindPathTest, MatchesTheLiteralSearchOnRandomGrids) {
    std::mt19937 random(2024);
    const std::vector<std::vector<double>> valueSets = {
        {1, 1, 1, 0}, {4, 2, 1, 0}, {1, 2, 3, 0, -1}, {1, 1, 2, 9, 0}, {0.3, 7.5, 2.25, 11, 0}};
    int32_t found = 0, none = 0, reopened = 0;
    for (int32_t round = 0; round < 4000; ++round) {
        const LiteralSearch s = RandomSearch(random, valueSets, 9);
        if (s.width * s.height == 1) continue;  // no room for a start and a goal
        const LiteralResult expected = RunLiteralSearch(s);
        BasicArray<double> grid, result;
        MakeGrid(grid, s.width, s.height == 1 && random() % 2 == 0 ? 0 : s.height, s.grid);
        const int32_t count = FindPath(grid, result, s.weight, s.startX, s.startY, s.goalX, s.goalY);
        ASSERT_EQ(Cells(result), expected.path) << "round " << round;
        ASSERT_EQ(count, static_cast<int32_t>(expected.path.size()));
        (count > 0 ? found : none)++;
        if (expected.reopened > 0) ++reopened;
    }
    // The grids are worth their time only when they reach all of these.
    EXPECT_GT(found, 1000);
    EXPECT_GT(none, 100);
    EXPECT_GT(reopened, 50);
}
