// LineTable: the distinct text lines of a table, in order of first appearance,
// with a hash index so that finding a line takes constant time.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/values/string_value.h"

struct LineTable {
    std::vector<char> bytes;        // every line, back to back
    std::vector<uint32_t> starts;   // where line i begins; it ends where line i + 1 begins
    std::vector<uint64_t> hashes;   // per line, for growing the index
    std::vector<int32_t> slots;     // open addressing: line index + 1, 0 for a free slot
};

// Empties the table; its storage is kept for the next frame.
void LineTableClear(LineTable& table);
int32_t LineCount(const LineTable& table);
TextView LineAt(const LineTable& table, int32_t index);
// The position of the line equal to line (byte for byte); when there is none
// the line is appended. isNew tells which happened.
int32_t FindOrAppend(LineTable& table, TextView line, bool& isNew);
