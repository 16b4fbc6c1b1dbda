// The unit normals that MZW stream records select by their normal index: the
// 162 normals of the published MD2 keyframe format, in that format's order.
// Indices 162 to 255 select the zero vector.
#pragma once

#include <cstdint>

inline constexpr int32_t kMzwNormalCount = 162;

struct MzwNormal {
    float x, y, z;
};

extern const MzwNormal MzwNormalTable[kMzwNormalCount];

// The normal for a record's index byte: a table entry, or (0, 0, 0) from 162 up.
inline MzwNormal MzwNormalFor(uint8_t index) {
    return index < kMzwNormalCount ? MzwNormalTable[index] : MzwNormal{0, 0, 0};
}
