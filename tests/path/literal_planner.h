// The search rules written out the plain way, as the tests' yardstick: the
// open list a vector kept sorted by f (largest at the front, new nodes in front
// of their equals, the back taken first), the expanded cells a list searched
// from end to end, a new record for every cell reached. Slow and obviously
// faithful; the planner must find exactly the same paths.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <random>
#include <utility>
#include <vector>

struct LiteralSearch {
    std::vector<double> grid;  // cell (x, y) at x + y * width
    int32_t width = 0, height = 0;
    int32_t startX = 0, startY = 0, goalX = 0, goalY = 0;
    float weight = 0.5f;  // already within 0 ... 1
    bool diagonals = false;
    bool diagonalCost = true;
};

struct LiteralResult {
    std::vector<std::pair<int32_t, int32_t>> path;  // start to goal; empty when none
    int32_t reopened = 0;                           // expanded cells opened again
};

inline LiteralResult RunLiteralSearch(const LiteralSearch& s) {
    struct Record {
        int32_t parent;  // index of the record it is reached from, -1 for the start
        int32_t x, y;
        float f, g;
    };
    const int32_t cells = s.width * s.height;
    std::vector<float> cost(static_cast<size_t>(cells));
    float largest = 0;
    for (int32_t i = 0; i < cells; ++i) {
        cost[i] = s.grid[i] > 0 ? static_cast<float>(s.grid[i]) : -1.0f;
        if (cost[i] > largest) largest = cost[i];
    }
    for (float& c : cost) {
        if (c != -1.0f) c = c / largest + 1.0f;
    }

    std::vector<Record> records;
    std::vector<int32_t> open;    // record indices, f descending from the front
    std::vector<int32_t> closed;  // record indices
    const auto insert = [&](int32_t r) {
        // The first position whose record's f is not greater than the new one.
        size_t low = 0, high = open.size();
        while (low < high) {
            const size_t middle = (low + high) / 2;
            if (records[open[middle]].f > records[r].f) {
                low = middle + 1;
            } else {
                high = middle;
            }
        }
        open.insert(open.begin() + static_cast<std::ptrdiff_t>(low), r);
    };

    const int32_t steps[8][3] = {{-1, -1, 1}, {0, -1, 0}, {1, -1, 1}, {1, 0, 0},
                                 {-1, 0, 0},  {-1, 1, 1}, {0, 1, 0},  {1, 1, 1}};
    LiteralResult result;
    records.push_back({-1, s.startX, s.startY, 0.0f, 0.0f});
    open.push_back(0);
    while (!open.empty()) {
        const int32_t n = open.back();
        open.pop_back();
        if (records[n].x == s.goalX && records[n].y == s.goalY) {
            for (int32_t r = n; r != -1; r = records[r].parent) {
                result.path.insert(result.path.begin(), {records[r].x, records[r].y});
            }
            return result;
        }
        for (const auto& step : steps) {
            if (step[2] != 0 && !s.diagonals) continue;
            const int32_t x = records[n].x + step[0], y = records[n].y + step[1];
            if (x < 0 || x >= s.width || y < 0 || y >= s.height) continue;
            const float c = cost[x + y * s.width];
            if (c == -1.0f) continue;
            const float factor = step[2] != 0 && s.diagonalCost ? 1.4142137f : 1.0f;
            const float g = records[n].g + c * factor;
            const float h = static_cast<float>(std::abs(s.goalX - x) + std::abs(s.goalY - y));
            const float f = g + s.weight * (h - g);

            bool handled = false;
            for (size_t i = 0; i < closed.size() && !handled; ++i) {
                Record& known = records[closed[i]];
                if (known.x != x || known.y != y) continue;
                handled = true;
                if (!(g < known.g)) break;
                const int32_t r = closed[i];
                closed.erase(closed.begin() + static_cast<std::ptrdiff_t>(i));
                known = {n, x, y, f, g};
                insert(r);
                ++result.reopened;
            }
            for (size_t i = open.size(); i > 0 && !handled; --i) {
                Record& known = records[open[i - 1]];
                if (known.x != x || known.y != y) continue;
                handled = true;
                if (!(g < known.g)) break;
                const int32_t r = open[i - 1];
                open.erase(open.begin() + static_cast<std::ptrdiff_t>(i - 1));
                known = {n, x, y, f, g};
                insert(r);
            }
            if (!handled) {
                records.push_back({n, x, y, f, g});
                insert(static_cast<int32_t>(records.size() - 1));
            }
        }
        closed.push_back(n);
    }
    return result;
}

// A small random search: up to maxSide cells a side, values from one of the
// sets (few distinct ones, so that equal costs and equal f are common), one
// passable cell at least, start and goal apart, weight 0, 0.5, 0.75, 1 or
// anything between; straight steps only.
inline LiteralSearch RandomSearch(std::mt19937& random, const std::vector<std::vector<double>>& valueSets,
                                  uint32_t maxSide) {
    LiteralSearch s;
    s.width = 1 + static_cast<int32_t>(random() % maxSide);
    s.height = 1 + static_cast<int32_t>(random() % maxSide);
    const std::vector<double>& set = valueSets[random() % valueSets.size()];
    for (int32_t i = 0; i < s.width * s.height; ++i) s.grid.push_back(set[random() % set.size()]);
    s.grid[random() % s.grid.size()] = 1;
    do {
        s.startX = static_cast<int32_t>(random() % s.width);
        s.startY = static_cast<int32_t>(random() % s.height);
        s.goalX = static_cast<int32_t>(random() % s.width);
        s.goalY = static_cast<int32_t>(random() % s.height);
    } while (s.width * s.height > 1 && s.startX == s.goalX && s.startY == s.goalY);
    const float weights[] = {0, 0.5f, 0.75f, 1, std::uniform_real_distribution<float>(0, 1)(random)};
    s.weight = weights[random() % 5];
    return s;
}
