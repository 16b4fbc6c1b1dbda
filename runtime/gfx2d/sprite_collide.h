// Pixel-exact collision of two sprites (or of two animation frames): true
// when an opaque pixel of one covers an opaque pixel of the other.
#pragma once

#include <cstdint>

bool SpriteCollide(int32_t slotA, int32_t xA, int32_t yA, int32_t slotB, int32_t xB, int32_t yB);
bool SpriteFrameCollide(int32_t slotA, int32_t frameA, int32_t xA, int32_t yA, int32_t slotB, int32_t frameB,
                        int32_t xB, int32_t yB);
