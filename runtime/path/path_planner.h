// Grid path planners: A* over a grid of cell costs, with every rule fixed so
// that the same grid always gives the same path (games replay paths).
//
// A cell's value <= 0 (or not a number) is a wall; any other value c costs
// c / M + 1 to enter, M being the largest value of the grid, so a step costs
// from 1 to 2. Costs add up as floats. The node to expand next has the
// smallest f = g + w (h - g), h the whole cells between it and the goal
// (|dx| + |dy|), and among equal f the one that was added (or put back after
// an improvement) first. Neighbours are visited in a fixed order; a way
// to a cell replaces the known one only when strictly cheaper, even after the
// cell was expanded. The goal counts as reached when it is taken.
#pragma once

#include <cstdint>
#include <memory>

#include "runtime/path/open_list.h"

// The factor of a diagonal step's cost when diagonals cost more.
inline constexpr float kDiagonalFactor = 1.4142137f;

// The heuristic's weight held to 0 ... 1, not a number counting as 0
// (uniform-cost search); a double is held before it becomes a float, which it
// could not become beyond the float range.
template <typename Number>
float HeldWeight(Number weight) {
    if (!(weight > 0)) return 0;
    return weight < 1 ? static_cast<float>(weight) : 1.0f;
}

// What a planner is set up with. Sizes of 0 mean one per cell.
struct PlannerConfig {
    int32_t startX = 0;
    int32_t startY = 0;
    int32_t goalX = 0;
    int32_t goalY = 0;
    uint8_t diagonalCost = 0;      // a diagonal step costs kDiagonalFactor times the cell
    uint8_t diagonalsAllowed = 0;  // visit the four diagonal neighbours as well
    int32_t poolSize = 0;          // nodes; at least one per cell
    int32_t openCapacity = 0;      // open list entries; at least one per cell
    int32_t closedExponent = 8;    // 0 to 30; kept for callers, the cells index themselves
    float weight = 0.5f;           // of the heuristic, held to 0 ... 1
    int32_t width = 0;
    int32_t height = 0;
    const double* grid = nullptr;  // cell (x, y) at x + y * width; read only by Setup
};

// One cell reached by the search.
struct Node {
    Node* parent;     // the cell it is reached from; none for the start
    int32_t x, y;
    float f;          // the ordering key
    float g;          // cost from the start
    int32_t openSlot; // its place in the open list, -1 when not in it
};

// The nodes of one search, handed out in turn from one block.
class NodeFactory {
public:
    bool Allocate(int32_t capacity);  // false when the memory cannot be had
    Node* Take();                     // null when all are taken
    void ReturnAll() { next_ = 0; }
    int32_t Taken() const { return next_; }
    Node& At(int32_t index) { return nodes_[index]; }

private:
    std::unique_ptr<Node[]> nodes_;
    int32_t capacity_ = 0;
    int32_t next_ = 0;
};

class Planner {
public:
    virtual ~Planner() = default;

    // Checks the configuration and takes a float copy of the grid; false when
    // the start or goal lies outside the grid, they are the same cell, no cell
    // is passable, a size is below one per cell, the closed exponent is outside
    // 0 ... 30, or the memory cannot be had (then with error 7). A failed
    // setup keeps the planner as it was.
    bool Setup(const PlannerConfig& config);
    // Begins a search from a clean state; false when never set up.
    virtual bool Start() = 0;
    // Runs the search to its end; true when it ran (the result then tells
    // whether the goal was reached), false when never set up.
    virtual bool Search() = 0;
    // Returns every node, empties the open list, forgets the result.
    virtual void Reset();

    bool Done() const { return done_; }
    int32_t SearchCount() const { return searches_; }
    // The goal's node once reached (follow parent to the start), else null.
    const Node* Result() const { return result_; }
    const PlannerConfig& Config() const { return config_; }
    // The cost of entering a cell inside the grid, -1 for a wall; after a setup.
    float CellCost(int32_t x, int32_t y) const { return costs_[int64_t{y} * config_.width + x]; }

protected:
    bool ready_ = false;  // set up successfully
    bool done_ = true;
    NodeFactory pool_;
    PlannerConfig config_;
    std::unique_ptr<float[]> costs_;
    int32_t searches_ = 0;
    OpenList open_;
    // The node of each cell, open or expanded, else null: one node per cell at
    // most, so this stands for the closed table and the open-list lookups.
    std::unique_ptr<Node*[]> cells_;
    Node* result_ = nullptr;
};

class AStarPlanner : public Planner {
public:
    bool Start() override;
    bool Search() override;
};
