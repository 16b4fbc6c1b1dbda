// Which two animation frames DrawModel blends, and with what weight, and the
// blend itself.
#pragma once

#include <cstdint>

#include "runtime/gfx3d/mesh_object.h"

struct FrameChoice {
    int32_t first = 0;
    int32_t second = 0;
    float weight = 0;  // the vertex is second + (first - second) * weight
};

// With the range flag, t runs from frame a (0) to frame b (1), outside 0..1
// taken modulo 1; without it, the first frame is b, the second a, weight t.
// Both frames are clamped to 0 .. frameCount - 1; a time that is not finite
// counts as 0.
FrameChoice ChooseFrames(int32_t frameCount, double a, double b, double t, bool range);

// Blends the two frames' triangle lists into out (count corners): position
// and normal from the formula, every other field from the first frame.
void BlendFrames(const MeshVertex* first, const MeshVertex* second, float weight, int32_t count, MeshVertex* out);
