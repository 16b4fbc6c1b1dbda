#include "runtime/path/find_path.h"

#include "runtime/path/path_planner.h"

int32_t FindPath(const BasicArray<double>& grid, BasicArray<double>& result, double weight, int32_t startX,
                 int32_t startY, int32_t goalX, int32_t goalY) {
    PlannerConfig config;
    config.startX = startX;
    config.startY = startY;
    config.goalX = goalX;
    config.goalY = goalY;
    config.diagonalCost = 1;
    config.weight = HeldWeight(weight);
    config.width = grid.size1;
    config.height = grid.size2 > 0 ? grid.size2 : 1;
    config.grid = grid.data;

    // The planner copies the grid in its setup: from here on result may be
    // written even when it is the grid's own array.
    AStarPlanner planner;
    if (!planner.Setup(config)) return 0;
    planner.Start();
    planner.Search();

    int32_t count = 0;
    for (const Node* node = planner.Result(); node != nullptr; node = node->parent) ++count;
    if (count == 0) {
        ArrayDim(result, 0, 0);
        return 0;
    }
    ArrayDim(result, count, 2);
    if (result.size1 != count || result.size2 != 2) return 0;  // no memory: raised during the program end
    int32_t row = count;
    for (const Node* node = planner.Result(); node != nullptr; node = node->parent) {
        --row;
        result.data[row] = node->x;
        result.data[row + result.stride1] = node->y;
    }
    return count;
}
