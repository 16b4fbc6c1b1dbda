// The planner objects: set-up checks and refusals, the cost grid, a search's
// life cycle, diagonal steps, and the literal search's paths with diagonals.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "path/literal_planner.h"
#include "runtime/path/path_planner.h"
#include "runtime/values/last_error.h"

// Under AddressSanitizer a request for more memory than there is ends the
// process unless it may fail; the planner's answer to that failure is tested.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

using Path = std::vector<std::pair<int32_t, int32_t>>;

// NaN and the infinities serve as cell values; the cost case below shows which of them become
// walls.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Only the cells, the ends and a diagonal cost of 1 are set; every other field keeps its
// PlannerConfig default. The grid pointer borrows the vector's storage, so the vector must still
// be alive when Setup is called.
PlannerConfig Config(const std::vector<double>& grid, int32_t width, int32_t height, int32_t sx, int32_t sy,
                     int32_t gx, int32_t gy) {
    PlannerConfig config;
    config.startX = sx;
    config.startY = sy;
    config.goalX = gx;
    config.goalY = gy;
    config.diagonalCost = 1;
    config.width = width;
    config.height = height;
    config.grid = grid.data();
    return config;
}

// Walks the parent links back from the goal node and inserts each cell at the front, so the path
// reads from start to goal; no result gives an empty path.
Path PathOf(const Planner& planner) {
    Path path;
    for (const Node* node = planner.Result(); node != nullptr; node = node->parent) {
        path.insert(path.begin(), {node->x, node->y});
    }
    return path;
}

// Search returns true even when no path exists, so an empty path here means the search ran and
// found nothing.
Path SearchAll(AStarPlanner& planner) {
    EXPECT_TRUE(planner.Start());
    EXPECT_TRUE(planner.Search());
    return PathOf(planner);
}

// A 3 x 3 grid with every value 1, so every cell costs 2.
const std::vector<double> kOpen3x3(9, 1);

}  // namespace

TEST(PlannerSetupTest, RefusesWhatCannotBeSearched) {
    // Each value, -0.0 included, is one the cost rules turn into a wall, so this grid has nothing
    // to walk on.
    static const double kWalls[9] = {0, -1, kNaN, -kInf, 0, 0, -0.0, 0, 0};
    const struct {
        const char* name;
        void (*change)(PlannerConfig&);
    } cases[] = {
        {"start outside", [](PlannerConfig& c) { c.startX = 3; }},
        {"goal outside", [](PlannerConfig& c) { c.goalY = -1; }},
        {"start on the goal", [](PlannerConfig& c) { c.startX = c.startY = 2; }},
        {"no passable cell", [](PlannerConfig& c) { c.grid = kWalls; }},
        {"no width", [](PlannerConfig& c) { c.width = 0; }},
        {"no height", [](PlannerConfig& c) { c.height = 0; }},
        {"no grid", [](PlannerConfig& c) { c.grid = nullptr; }},
        {"more cells than 32 bits count", [](PlannerConfig& c) { c.width = c.height = 65536; }},
        {"a pool below one node per cell", [](PlannerConfig& c) { c.poolSize = 8; }},
        {"a negative pool", [](PlannerConfig& c) { c.poolSize = -1; }},
        {"an open list below one entry per cell", [](PlannerConfig& c) { c.openCapacity = 8; }},
        {"a negative open list", [](PlannerConfig& c) { c.openCapacity = -9; }},
        {"a negative closed exponent", [](PlannerConfig& c) { c.closedExponent = -1; }},
        {"a closed exponent past 30", [](PlannerConfig& c) { c.closedExponent = 31; }},
    };
    // Each case changes a single field of an otherwise valid configuration; the refusal leaves the
    // error code at success, and a planner that was never set up refuses Start and Search as well.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlannerConfig config = Config(kOpen3x3, 3, 3, 0, 0, 2, 2);
        c.change(config);
        AStarPlanner planner;
        ClearLastError();
        EXPECT_FALSE(planner.Setup(config));
        EXPECT_EQ(LastErrorCode(), kErrorSuccess);
        EXPECT_FALSE(planner.Start());
        EXPECT_FALSE(planner.Search());
    }
}

TEST(PlannerSetupTest, AcceptsSizesOfOnePerCellAndMore) {
    // Nine is exactly one pool node and one open entry per cell of the 3 x 3 grid; closed
    // exponents 0 and 30 are both accepted.
    for (const int32_t size : {9, 10, 1000}) {
        PlannerConfig config = Config(kOpen3x3, 3, 3, 0, 0, 2, 2);
        config.poolSize = size;
        config.openCapacity = size;
        config.closedExponent = size == 1000 ? 30 : 0;
        AStarPlanner planner;
        ASSERT_TRUE(planner.Setup(config));
        EXPECT_EQ(SearchAll(planner), (Path{{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}}));
    }
}

TEST(PlannerSetupTest, AFailedSetupKeepsTheEarlierOne) {
    const std::vector<double> row = {1, 1, 1, 1};
    AStarPlanner planner;
    ASSERT_TRUE(planner.Setup(Config(row, 4, 1, 0, 0, 3, 0)));
    // Both later set-ups fail, the first with start on goal, the second with no passable cell, and
    // neither replaces the 4 x 1 row, whose path is still found afterwards.
    EXPECT_FALSE(planner.Setup(Config(kOpen3x3, 3, 3, 1, 1, 1, 1)));
    const std::vector<double> walls(9, 0);
    EXPECT_FALSE(planner.Setup(Config(walls, 3, 3, 0, 0, 2, 2)));
    EXPECT_EQ(SearchAll(planner), (Path{{0, 0}, {1, 0}, {2, 0}, {3, 0}}));
}

// A pool or an open list of 2^31 - 1 records (tens of gigabytes) on a
// two-cell grid: the memory is refused, the set-up fails with error 7 and the
// planner keeps what it had.
TEST(PlannerSetupTest, MemoryThatCannotBeHadFailsWithCode7) {
    const std::vector<double> pair = {1, 1};
    for (const bool pool : {true, false}) {
        SCOPED_TRACE(pool ? "pool" : "open list");
        AStarPlanner planner;
        ASSERT_TRUE(planner.Setup(Config(pair, 2, 1, 0, 0, 1, 0)));
        // Start and goal are swapped, so a search taken from this set-up would run from (1, 0) to
        // (0, 0); the expected path shows the earlier set-up still holds.
        PlannerConfig config = Config(pair, 2, 1, 1, 0, 0, 0);
        (pool ? config.poolSize : config.openCapacity) = INT32_MAX;
        ClearLastError();
        EXPECT_FALSE(planner.Setup(config));
        EXPECT_EQ(LastErrorCode(), kErrorOutOfMemory);
        EXPECT_EQ(SearchAll(planner), (Path{{0, 0}, {1, 0}}));
    }
}

TEST(PlannerSetupTest, CostsAreValueOverLargestPlusOneAndWallsMinusOne) {
    // Value 1 against a largest value of 3: one third, rounded to float, plus one.
    const float third = 1.0f / 3.0f + 1.0f;
    const struct {
        const char* name;
        std::vector<double> values;
        std::vector<float> costs;
    } cases[] = {
        {"exact halves", {4, 2, 1, 3}, {2, 1.5f, 1.25f, 1.75f}},
        {"rounded to float", {3, 1}, {2, third}},
        {"walls", {1, 0, -5, kNaN, -kInf, 2}, {1.5f, -1, -1, -1, -1, 2}},
        {"+inf as the largest float", {kInf, 1, FLT_MAX}, {2, 1, 2}},
        {"beyond the float range", {1e300, 1}, {2, 1}},
        {"tiny but positive", {1e-300, 4.9e-324}, {2, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t width = static_cast<int32_t>(c.values.size());
        AStarPlanner planner;
        ASSERT_TRUE(planner.Setup(Config(c.values, width, 1, 0, 0, 1, 0)));
        // Costs are compared exactly as floats. Traced for the first case: the largest value is 4,
        // so 2 gives 2 / 4 + 1 = 1.5 and 3 gives 1.75.
        for (int32_t x = 0; x < width; ++x) EXPECT_EQ(planner.CellCost(x, 0), c.costs[x]) << x;
    }
}

TEST(PlannerSetupTest, TheWeightIsHeldToZeroToOne) {
    const struct {
        float asked, kept;
    } cases[] = {{0.25f, 0.25f}, {7, 1}, {-3, 0}, {std::nanf(""), 0}, {INFINITY, 1}, {-INFINITY, 0}};
    for (const auto& c : cases) {
        PlannerConfig config = Config(kOpen3x3, 3, 3, 0, 0, 2, 2);
        config.weight = c.asked;
        AStarPlanner planner;
        ASSERT_TRUE(planner.Setup(config));
        EXPECT_EQ(planner.Config().weight, c.kept) << c.asked;
        EXPECT_EQ(planner.Config().grid, nullptr);  // the copy is what the search reads
    }
}

TEST(PlannerSearchTest, LifeCycle) {
    AStarPlanner planner;
    EXPECT_TRUE(planner.Done());
    EXPECT_FALSE(planner.Start());
    ASSERT_TRUE(planner.Setup(Config(kOpen3x3, 3, 3, 0, 0, 2, 2)));
    EXPECT_TRUE(planner.Done());
    // Setting up leaves the planner done and the count at zero until Start.
    EXPECT_EQ(planner.SearchCount(), 0);

    EXPECT_TRUE(planner.Start());
    EXPECT_FALSE(planner.Done());
    EXPECT_EQ(planner.Result(), nullptr);
    EXPECT_TRUE(planner.Search());
    EXPECT_TRUE(planner.Done());
    EXPECT_EQ(planner.SearchCount(), 1);
    ASSERT_NE(planner.Result(), nullptr);
    EXPECT_EQ(planner.Result()->g, 8);  // four cells at 2
    const Path first = PathOf(planner);
    EXPECT_EQ(first, (Path{{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}}));

    // Searching on after the goal goes through what is left open.
    EXPECT_TRUE(planner.Search());
    // Each Search call adds one to the count, and Start sets it back to zero.
    EXPECT_EQ(planner.SearchCount(), 2);

    // A new start without a reset begins afresh all the same.
    EXPECT_TRUE(planner.Start());
    EXPECT_EQ(planner.SearchCount(), 0);
    EXPECT_TRUE(planner.Search());
    EXPECT_EQ(PathOf(planner), first);

    // After Reset the planner is done with no result, yet Start and Search still work on the same
    // set-up and find the same path.
    planner.Reset();
    EXPECT_TRUE(planner.Done());
    EXPECT_EQ(planner.Result(), nullptr);
    EXPECT_EQ(SearchAll(planner), first);
}

TEST(PlannerSearchTest, NoPathEndsWithoutAResult) {
    // Column 1 holds only walls and divides the grid, so the goal at (2, 1) cannot be reached from
    // (0, 0).
    const std::vector<double> split = {1, 0, 1, 1, 0, 1};
    AStarPlanner planner;
    ASSERT_TRUE(planner.Setup(Config(split, 3, 2, 0, 0, 2, 1)));
    EXPECT_TRUE(planner.Start());
    EXPECT_TRUE(planner.Search());
    EXPECT_TRUE(planner.Done());
    EXPECT_EQ(planner.Result(), nullptr);
}

TEST(PlannerSearchTest, DiagonalSteps) {
    const std::vector<double> crossed = {1, 0, 0, 1};
    const float diagonal = 2 * kDiagonalFactor;  // a cell costing 2, entered diagonally
    const struct {
        const char* name;
        const std::vector<double>* values;
        int32_t width, height;
        int32_t gx, gy;
        bool allowed, costly;
        Path path;
        float g;
    } cases[] = {
        // From (0, 0): (1, 0) and (0, 1) enter at f 2.5, (1, 1) diagonally at
        // 2.83 + 0.5 (2 - 2.83) = 2.41 and leaves first; it puts (2, 2) in at
        // f 2.83, which leaves after the two at 2.5 have found nothing cheaper.
        {"across even ground", &kOpen3x3, 3, 3, 2, 2, true, true, {{0, 0}, {1, 1}, {2, 2}}, diagonal + diagonal},
        {"diagonals at the cell's cost", &kOpen3x3, 3, 3, 2, 2, true, false, {{0, 0}, {1, 1}, {2, 2}}, 4},
        // Nothing checks the cells beside a diagonal step.
        {"between two walls", &crossed, 2, 2, 1, 1, true, true, {{0, 0}, {1, 1}}, diagonal},
        {"between two walls, diagonals not allowed", &crossed, 2, 2, 1, 1, false, true, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlannerConfig config = Config(*c.values, c.width, c.height, 0, 0, c.gx, c.gy);
        config.diagonalsAllowed = c.allowed ? 1 : 0;
        // With diagonalCost 0 a diagonal step costs only the cell's cost, so two steps onto cells
        // at 2 give g 4.
        config.diagonalCost = c.costly ? 1 : 0;
        AStarPlanner planner;
        ASSERT_TRUE(planner.Setup(config));
        EXPECT_EQ(SearchAll(planner), c.path);
        // Only a found path has a g to check; the last case expects no path.
        if (planner.Result() != nullptr) {
            EXPECT_EQ(planner.Result()->g, c.g);
        }
    }
}

// Thousands of small grids with diagonals allowed, at the cell's cost or
// more, against the literal search.
TEST(PlannerSearchTest, MatchesTheLiteralSearchWithDiagonals) {
    std::mt19937 random(77);
    // Each set contains a 0, so walls occur in the random grids.
    const std::vector<std::vector<double>> valueSets = {{1, 1, 0}, {4, 2, 1, 0}, {1, 2, 3, 0}, {0.7, 5, 2.5, 0}};
    int32_t found = 0, reopened = 0;
    AStarPlanner planner;  // one planner, set up again and again
    for (int32_t round = 0; round < 3000; ++round) {
        LiteralSearch s = RandomSearch(random, valueSets, 8);
        if (s.width * s.height == 1) continue;  // no room for a start and a goal
        // Diagonals are allowed in about three rounds of four, and their extra cost in about half.
        s.diagonals = random() % 4 != 0;
        s.diagonalCost = random() % 2 == 0;

        PlannerConfig config = Config(s.grid, s.width, s.height, s.startX, s.startY, s.goalX, s.goalY);
        config.weight = s.weight;
        config.diagonalsAllowed = s.diagonals ? 1 : 0;
        config.diagonalCost = s.diagonalCost ? 1 : 0;
        ASSERT_TRUE(planner.Setup(config));
        const LiteralResult expected = RunLiteralSearch(s);
        // Paths must match cell for cell, so ties between equal f must be broken just as the
        // literal search breaks them.
        ASSERT_EQ(SearchAll(planner), expected.path) << "round " << round;
        if (!expected.path.empty()) ++found;
        if (expected.reopened > 0) ++reopened;
    }
    // These lower bounds make sure the random grids exercise found paths and reopened nodes rather
    // than only failures.
    EXPECT_GT(found, 1000);
    EXPECT_GT(reopened, 50);
}
