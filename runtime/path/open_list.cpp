#include "runtime/path/open_list.h"

#include <new>

#include "runtime/path/path_planner.h"

bool OpenList::Allocate(int32_t capacity) {
    entries_.reset(new (std::nothrow) Entry[static_cast<size_t>(capacity)]);
    capacity_ = entries_ ? capacity : 0;
    size_ = 0;
    nextNumber_ = 0;
    return entries_ != nullptr;
}

bool OpenList::Push(Node* node) {
    if (size_ == capacity_) return false;
    SiftUp(size_++, Entry{node->f, nextNumber_++, node});
    return true;
}

Node* OpenList::PopFirst() {
    if (size_ == 0) return nullptr;
    Node* first = entries_[0].node;
    first->openSlot = -1;
    if (--size_ > 0) SiftDown(0, entries_[size_]);
    return first;
}

void OpenList::Renew(Node* node) {
    // A new entry number puts it behind every equal f, as a fresh entry would be.
    const Entry entry{node->f, nextNumber_++, node};
    const int32_t slot = node->openSlot;
    if (slot > 0 && Before(entry, entries_[(slot - 1) / 2])) {
        SiftUp(slot, entry);
    } else {
        SiftDown(slot, entry);
    }
}

void OpenList::Place(int32_t slot, const Entry& entry) {
    entries_[slot] = entry;
    entry.node->openSlot = slot;
}

// Moves the hole at slot up past every parent that entry goes before.
void OpenList::SiftUp(int32_t slot, const Entry& entry) {
    while (slot > 0) {
        const int32_t parent = (slot - 1) / 2;
        if (!Before(entry, entries_[parent])) break;
        Place(slot, entries_[parent]);
        slot = parent;
    }
    Place(slot, entry);
}

// Moves the hole at slot down past every child that goes before entry.
void OpenList::SiftDown(int32_t slot, const Entry& entry) {
    for (;;) {
        const int64_t first = 2 * int64_t{slot} + 1;  // past INT32_MAX in a list of 2^30 and more
        if (first >= size_) break;
        int32_t child = static_cast<int32_t>(first);
        if (child + 1 < size_ && Before(entries_[child + 1], entries_[child])) ++child;
        if (!Before(entries_[child], entry)) break;
        Place(slot, entries_[child]);
        slot = child;
    }
    Place(slot, entry);
}
