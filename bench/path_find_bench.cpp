// FindPath across a 512 x 512 grid of random costs, a fifth of the cells
// walls, from corner to corner at weight 0.5 (ordered as g + h), against a
// plain A* over the same cell costs: a binary heap of (g + h, cell) that skips
// stale entries, with g, parent and closed arrays made for each search. The
// target is at most 1.5 times the reference.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <queue>
#include <random>
#include <utility>
#include <vector>

#include "runtime/path/find_path.h"
#include "runtime/values/basic_array.h"

namespace {

constexpr int32_t kSide = 512;
constexpr int32_t kStart = 0;
constexpr int32_t kGoal = kSide * kSide - 1;

struct BenchGrid {
    BasicArray<double> values;  // what FindPath reads
    std::vector<float> costs;   // the same cells as FindPath costs them, -1 for walls

    BenchGrid() {
        ArrayDim(values, kSide, kSide);
        std::mt19937 random(512);
        for (int32_t i = 0; i < kSide * kSide; ++i) {
            values.data[i] = random() % 5 == 0 ? 0 : static_cast<double>(1 + random() % 100);
        }
        values.data[kStart] = values.data[kGoal] = 1;
        float largest = 0;
        for (int32_t i = 0; i < kSide * kSide; ++i) largest = std::max(largest, static_cast<float>(values.data[i]));
        costs.resize(kSide * kSide);
        for (int32_t i = 0; i < kSide * kSide; ++i) {
            costs[i] = values.data[i] > 0 ? static_cast<float>(values.data[i]) / largest + 1.0f : -1.0f;
        }
    }
};

const BenchGrid& Grid() {
    static const BenchGrid grid;
    return grid;
}

// The plain A*: the cells of the path written into path, their number returned.
int32_t PlainAStar(const std::vector<float>& costs, std::vector<int32_t>& path) {
    const int32_t cells = kSide * kSide;
    std::vector<float> g(cells, INFINITY);
    std::vector<int32_t> parent(cells, -1);
    std::vector<uint8_t> closed(cells, 0);
    const auto h = [](int32_t cell) {
        return static_cast<float>(std::abs(kSide - 1 - cell % kSide) + std::abs(kSide - 1 - cell / kSide));
    };
    using Entry = std::pair<float, int32_t>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    g[kStart] = 0;
    open.push({h(kStart), kStart});
    while (!open.empty()) {
        const int32_t cell = open.top().second;
        open.pop();
        if (closed[cell] != 0) continue;
        closed[cell] = 1;
        if (cell == kGoal) break;
        const int32_t x = cell % kSide, y = cell / kSide;
        const int32_t next[4] = {y > 0 ? cell - kSide : -1, x + 1 < kSide ? cell + 1 : -1, x > 0 ? cell - 1 : -1,
                                 y + 1 < kSide ? cell + kSide : -1};
        for (const int32_t to : next) {
            if (to < 0 || costs[to] < 0 || closed[to] != 0) continue;
            const float cost = g[cell] + costs[to];
            if (cost < g[to]) {
                g[to] = cost;
                parent[to] = cell;
                open.push({cost + h(to), to});
            }
        }
    }
    path.clear();
    if (closed[kGoal] == 0) return 0;
    for (int32_t cell = kGoal; cell != -1; cell = parent[cell]) path.push_back(cell);
    return static_cast<int32_t>(path.size());
}

void BM_FindPath512(benchmark::State& state) {
    const BenchGrid& grid = Grid();
    BasicArray<double> result;
    int32_t count = 0;
    for (auto _ : state) {
        count = FindPath(grid.values, result, 0.5, 0, 0, kSide - 1, kSide - 1);
        benchmark::DoNotOptimize(result.data);
    }
    if (count == 0) state.SkipWithError("no path");
    state.counters["path_cells"] = count;
}
BENCHMARK(BM_FindPath512)->Unit(benchmark::kMillisecond);

void BM_PlainAStar512(benchmark::State& state) {
    const BenchGrid& grid = Grid();
    std::vector<int32_t> path;
    int32_t count = 0;
    for (auto _ : state) {
        count = PlainAStar(grid.costs, path);
        benchmark::DoNotOptimize(path.data());
    }
    if (count == 0) state.SkipWithError("no path");
    state.counters["path_cells"] = count;
}
BENCHMARK(BM_PlainAStar512)->Unit(benchmark::kMillisecond);

}  // namespace
