// Key numbers: the keyboard's scan codes as programs know them (1 Escape,
// 28 Enter, 57 Space, 200 Up, ...). A number names a key position, not what
// the layout prints on it: on a German keyboard the physical Y key is 21.
#pragma once

#include <cstdint>

inline constexpr int32_t kKeyNumberCount = 256;
// Window-system key positions (USB usage numbers) run below this.
inline constexpr int32_t kKeyPositionCount = 512;

// The positions a key number stands for: up to two (the key left of Enter
// sits at one of two positions, by keyboard); 0 for none. A number that names
// no key has no position and is never down.
struct KeyPositions {
    int16_t first = 0;
    int16_t second = 0;
};
KeyPositions KeyNumberPositions(int32_t code);
