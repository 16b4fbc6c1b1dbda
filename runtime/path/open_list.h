// The planner's open list: the nodes waiting to be expanded, smallest f first
// and, among equal f, the one that entered first. A node put back after a
// cheaper way to it was found counts as entering anew. Kept as a binary heap
// on (f, entry number) with each node's position stored in the node, so that
// taking, adding and re-keying cost O(log n) instead of the O(n) of a list
// kept sorted, and the order is exactly that list's.
#pragma once

#include <cstdint>
#include <memory>

struct Node;

class OpenList {
public:
    // Room for capacity nodes; false when the memory cannot be had (the list
    // then holds nothing and has no room).
    bool Allocate(int32_t capacity);
    // Forgets every node (their positions are not touched: the caller returns
    // them to the pool).
    void Clear() { size_ = 0; }

    bool Empty() const { return size_ == 0; }
    int32_t Size() const { return size_; }

    // Adds a node with its f as it stands; false, changing nothing, when full.
    bool Push(Node* node);
    // Takes the node with the smallest f (the oldest among equals); null when empty.
    Node* PopFirst();
    // A node in the list whose f was just set again: it takes its new place as
    // if it had been taken out and added anew.
    void Renew(Node* node);

private:
    struct Entry {
        float f;
        uint64_t number;  // entry number: among equal f the smaller leaves first
        Node* node;
    };

    static bool Before(const Entry& a, const Entry& b) {
        return a.f < b.f || (a.f == b.f && a.number < b.number);
    }
    void Place(int32_t slot, const Entry& entry);
    void SiftUp(int32_t slot, const Entry& entry);
    void SiftDown(int32_t slot, const Entry& entry);

    std::unique_ptr<Entry[]> entries_;
    int32_t capacity_ = 0;
    int32_t size_ = 0;
    uint64_t nextNumber_ = 0;
};
