#include "runtime/path/path_planner.h"

#include <cfloat>
#include <climits>
#include <cstdlib>
#include <new>
#include <utility>

#include "runtime/values/last_error.h"

namespace {

bool Inside(int32_t x, int32_t y, int32_t width, int32_t height) {
    return x >= 0 && x < width && y >= 0 && y < height;
}

// A size asked for: 0 means one per cell, anything else must hold them all
// (a smaller pool would run out in the middle of a search).
bool SizeFor(int32_t asked, int64_t cells, int32_t& size) {
    if (asked == 0) {
        size = static_cast<int32_t>(cells);
        return true;
    }
    size = asked;
    return asked >= cells;
}

bool OutOfMemory() {
    SetLastError(kErrorOutOfMemory);
    return false;
}

// The grid as float costs: a value above 0 costs value / largest + 1, so every
// step costs from 1 to 2; anything else (not a number too) is a wall, -1. Positive values are held to the float range first, so that +inf
// or a huge value does not overflow and a tiny one does not turn into a wall.
// False when no cell is passable.
bool NormaliseGrid(const double* grid, int64_t cells, float* costs) {
    float largest = 0;
    for (int64_t i = 0; i < cells; ++i) {
        const double value = grid[i];
        float cost = -1;
        if (value > 0) {
            cost = value >= FLT_MAX ? FLT_MAX : value <= FLT_TRUE_MIN ? FLT_TRUE_MIN : static_cast<float>(value);
            if (cost > largest) largest = cost;
        }
        costs[i] = cost;
    }
    if (largest == 0) return false;
    for (int64_t i = 0; i < cells; ++i) {
        if (costs[i] != -1) costs[i] = costs[i] / largest + 1.0f;
    }
    return true;
}

// Neighbour steps in the order they are visited, with and without the
// diagonal ones.
struct Step {
    int32_t dx, dy;
    bool diagonal;
};
constexpr Step kAllSteps[] = {
    {-1, -1, true}, {0, -1, false}, {1, -1, true}, {1, 0, false},
    {-1, 0, false}, {-1, 1, true},  {0, 1, false}, {1, 1, true},
};
constexpr Step kStraightSteps[] = {{0, -1, false}, {1, 0, false}, {-1, 0, false}, {0, 1, false}};

}  // namespace

bool NodeFactory::Allocate(int32_t capacity) {
    nodes_.reset(new (std::nothrow) Node[static_cast<size_t>(capacity)]);
    capacity_ = nodes_ ? capacity : 0;
    next_ = 0;
    return nodes_ != nullptr;
}

Node* NodeFactory::Take() {
    if (next_ == capacity_) return nullptr;
    return &nodes_[next_++];
}

bool Planner::Setup(const PlannerConfig& config) {
    const int32_t width = config.width, height = config.height;
    if (width <= 0 || height <= 0 || config.grid == nullptr) return false;
    const int64_t cells = int64_t{width} * height;
    if (cells > INT32_MAX) return false;
    if (!Inside(config.startX, config.startY, width, height) || !Inside(config.goalX, config.goalY, width, height)) {
        return false;
    }
    if (config.startX == config.goalX && config.startY == config.goalY) return false;
    int32_t poolSize = 0, openCapacity = 0;
    if (!SizeFor(config.poolSize, cells, poolSize) || !SizeFor(config.openCapacity, cells, openCapacity)) {
        return false;
    }
    if (config.closedExponent < 0 || config.closedExponent > 30) return false;

    // Everything is made aside first, so that a refusal or a failure leaves
    // the planner as it was.
    std::unique_ptr<float[]> costs(new (std::nothrow) float[static_cast<size_t>(cells)]);
    if (!costs) return OutOfMemory();
    if (!NormaliseGrid(config.grid, cells, costs.get())) return false;
    std::unique_ptr<Node*[]> index(new (std::nothrow) Node*[static_cast<size_t>(cells)]());
    NodeFactory pool;
    OpenList open;
    if (!index || !pool.Allocate(poolSize) || !open.Allocate(openCapacity)) return OutOfMemory();

    costs_ = std::move(costs);
    cells_ = std::move(index);
    pool_ = std::move(pool);
    open_ = std::move(open);
    config_ = config;
    config_.weight = HeldWeight(config.weight);
    config_.grid = nullptr;  // the caller's array may go away: the copy is what counts
    searches_ = 0;
    result_ = nullptr;
    done_ = true;
    ready_ = true;
    return true;
}

void Planner::Reset() {
    if (ready_) {
        for (int32_t i = 0; i < pool_.Taken(); ++i) {
            const Node& node = pool_.At(i);
            cells_[int64_t{node.y} * config_.width + node.x] = nullptr;
        }
    }
    pool_.ReturnAll();
    open_.Clear();
    result_ = nullptr;
    done_ = true;
}

bool AStarPlanner::Start() {
    if (!ready_) return false;
    Reset();  // a search that was not reset would leave a second node on its cells
    done_ = false;
    searches_ = 0;
    Node* start = pool_.Take();
    start->parent = nullptr;
    start->x = config_.startX;
    start->y = config_.startY;
    start->g = 0;
    start->f = 0;  // alone in the list: the key decides nothing
    cells_[int64_t{start->y} * config_.width + start->x] = start;
    open_.Push(start);
    return true;
}

bool AStarPlanner::Search() {
    if (!ready_) return false;
    ++searches_;
    const int32_t width = config_.width, height = config_.height;
    const int32_t goalX = config_.goalX, goalY = config_.goalY;
    const float weight = config_.weight;
    const Step* steps = config_.diagonalsAllowed ? kAllSteps : kStraightSteps;
    const int stepCount = config_.diagonalsAllowed ? 8 : 4;

    while (Node* node = open_.PopFirst()) {
        if (node->x == goalX && node->y == goalY) {
            result_ = node;
            done_ = true;
            return true;
        }
        for (int s = 0; s < stepCount; ++s) {
            const Step& step = steps[s];
            const int32_t x = node->x + step.dx, y = node->y + step.dy;
            if (!Inside(x, y, width, height)) continue;
            const int64_t cell = int64_t{y} * width + x;
            const float cost = costs_[cell];
            if (cost == -1) continue;
            const float g = node->g + (step.diagonal && config_.diagonalCost ? cost * kDiagonalFactor : cost);
            const int32_t h = std::abs(goalX - x) + std::abs(goalY - y);
            const float f = g + weight * (static_cast<float>(h) - g);
            Node* known = cells_[cell];
            if (known != nullptr) {
                if (!(g < known->g)) continue;
                known->parent = node;
                known->g = g;
                known->f = f;
                if (known->openSlot >= 0) {
                    open_.Renew(known);
                } else {
                    open_.Push(known);  // an expanded cell opens again
                }
                continue;
            }
            Node* fresh = pool_.Take();  // never null: the pool holds a node per cell
            fresh->parent = node;
            fresh->x = x;
            fresh->y = y;
            fresh->g = g;
            fresh->f = f;
            cells_[cell] = fresh;
            open_.Push(fresh);
        }
    }
    done_ = true;
    return true;
}
