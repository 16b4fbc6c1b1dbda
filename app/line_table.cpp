/*
 * Keeps each distinct line once, with all lines' bytes back to back in one buffer and an offset
 * marking where each begins. Lines are found through an open-addressing hash index whose slots
 * hold a line's position plus one. FindOrAppend grows that index before it probes, so the index is
 * never more than half full. GrowIndex rebuilds the index from the stored hashes without reading
 * the bytes again.
 */
#include "app/line_table.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>

namespace {

uint64_t HashLine(TextView line) {
    return std::hash<std::string_view>{}(std::string_view(line.text, static_cast<size_t>(line.length)));
}

// Slots stay at most half full, so probes are short.
void GrowIndex(LineTable& table) {
    // The size is always a power of two (1024, 2048, 4096, …), so "& mask" stands in for a modulo.
    const size_t size = table.slots.empty() ? 1024 : table.slots.size() * 2;
    table.slots.assign(size, 0);
    const size_t mask = size - 1;
    for (size_t i = 0; i < table.hashes.size(); ++i) {
        size_t slot = table.hashes[i] & mask;
        while (table.slots[slot] != 0) slot = (slot + 1) & mask;
        // Positions are stored plus one because 0 marks a free slot.
        table.slots[slot] = static_cast<int32_t>(i) + 1;
    }
}

}  // namespace

void LineTableClear(LineTable& table) {
    table.bytes.clear();
    table.starts.clear();
    table.hashes.clear();
    // The slot array keeps its size, but every slot is zeroed so no slot points at a line that is
    // gone.
    std::fill(table.slots.begin(), table.slots.end(), 0);
}

int32_t LineCount(const LineTable& table) { return static_cast<int32_t>(table.starts.size()); }

TextView LineAt(const LineTable& table, int32_t index) {
    const size_t start = table.starts[static_cast<size_t>(index)];
    // The last line has no following start, so it ends at the end of the buffer.
    const size_t end = static_cast<size_t>(index) + 1 < table.starts.size() ? table.starts[static_cast<size_t>(index) + 1]
                                                                          : table.bytes.size();
    return TextView(table.bytes.data() + start, static_cast<int32_t>(end - start));
}

int32_t FindOrAppend(LineTable& table, TextView line, bool& isNew) {
    // The growth check comes before the mask is taken, so probing uses the new size. An empty
    // index also grows here (2 > 0). Example: at 1024 slots with 512 lines, 513 * 2 = 1026 > 1024,
    // so the index grows to 2048.
    if ((table.starts.size() + 1) * 2 > table.slots.size()) GrowIndex(table);
    const uint64_t hash = HashLine(line);
    const size_t mask = table.slots.size() - 1;
    size_t slot = hash & mask;
    for (; table.slots[slot] != 0; slot = (slot + 1) & mask) {
        const int32_t index = table.slots[slot] - 1;
        // Comparing hashes first skips the byte comparison for most colliding lines.
        if (table.hashes[static_cast<size_t>(index)] != hash) continue;
        const TextView stored = LineAt(table, index);
        if (stored.length == line.length &&
            std::memcmp(stored.text, line.text, static_cast<size_t>(line.length)) == 0) {
            isNew = false;
            return index;
        }
    }
    // The probe ended on a free slot, and the new line takes that slot.
    const int32_t index = LineCount(table);
    table.starts.push_back(static_cast<uint32_t>(table.bytes.size()));
    table.bytes.insert(table.bytes.end(), line.text, line.text + line.length);
    table.hashes.push_back(hash);
    table.slots[slot] = index + 1;
    isNew = true;
    return index;
}
