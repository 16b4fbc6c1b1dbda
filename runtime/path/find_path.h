// FindPath: the path finding command of generated code, one A* search over a
// grid array of cell costs, the path written into a result array.
#pragma once

#include <cstdint>

#include "runtime/values/basic_array.h"

// Searches a path from (startX, startY) to (goalX, goalY) over grid, whose
// element (x, y) is the value of cell (x, y) (a one-dimensional grid is one
// row high; of more dimensions only the first plane counts), by the rules of
// path_planner.h with straight steps only. Weight 0 searches by cost alone,
// 0.5 ranks by g + h (the cheapest path), 1 heads for the goal greedily; it is
// held to 0 ... 1, not a number counting as 0.
//
// Returns the number of cells of the path, start and goal included, with
// result dimensioned n x 2: element (i, 0) the x and (i, 1) the y of cell i,
// from the start to the goal. No path: result 0 x 0, returns 0. Start or goal
// outside the grid, the same cell, or no passable cell: returns 0 and leaves
// result as it was; so does a lack of memory, with error 7. grid and result
// may be the same array.
int32_t FindPath(const BasicArray<double>& grid, BasicArray<double>& result, double weight, int32_t startX,
                 int32_t startY, int32_t goalX, int32_t goalY);
