/*
 * Picks the two mesh frames to draw and how much of each, then blends them vertex by vertex.
 * ChooseFrames returns a FrameChoice whose weight is first's share in BlendFrames' result.
 */
#include "runtime/gfx3d/frame_blend.h"

#include <cmath>

namespace {

int32_t ClampFrame(double frame, int32_t frameCount) {
    if (!(frame > 0)) return 0;  // negative, and NaN
    const double last = frameCount > 0 ? frameCount - 1 : 0;
    // Truncates toward 0: 2.7 with 5 frames gives 2, 9 gives the last frame 4, and no frames gives
    // 0.
    return static_cast<int32_t>(frame < last ? frame : last);
}

}  // namespace

FrameChoice ChooseFrames(int32_t frameCount, double a, double b, double t, bool range) {
    if (!std::isfinite(t)) t = 0;
    // Without range, t 0 gives frame a and t 1 gives b, and t is not wrapped.
    double first = b, second = a, weight = t;
    if (range) {
        // Outside 0 .. 1, t becomes the absolute value of its fractional part, so 1.25 and -0.25
        // both give 0.25.
        if (t > 1 || t < 0) t = std::fabs(std::fmod(t, 1.0));
        const double k = a + (b - a) * t;
        const double whole = std::trunc(k);
        // E.g. a 2, b 6, t 0.3: k 3.2 gives frames 3 and 4 with weight 0.8. With a 6 and b 2, k is
        // 4.8, giving frames 5 and 4 with weight 0.8.
        if (a < b) {
            first = whole;
            second = whole + 1;
            weight = 1 - (k - whole);
        } else if (a > b) {
            first = whole + 1;
            second = whole;
            weight = k - whole;
        } else {
            first = a;
            second = b;
            weight = 0;
        }
    }
    FrameChoice choice;
    choice.first = ClampFrame(first, frameCount);
    choice.second = ClampFrame(second, frameCount);
    choice.weight = static_cast<float>(weight);
    if (!std::isfinite(choice.weight)) choice.weight = 0;
    return choice;
}

void BlendFrames(const MeshVertex* first, const MeshVertex* second, float weight, int32_t count, MeshVertex* out) {
    for (int32_t i = 0; i < count; ++i) {
        const MeshVertex& f = first[i];
        const MeshVertex& s = second[i];
        MeshVertex& v = out[i];
        // Fields other than position and normal come from first. out must not be the second array,
        // since this copy overwrites it before it is read.
        v = f;
        v.x = s.x + (f.x - s.x) * weight;
        v.y = s.y + (f.y - s.y) * weight;
        v.z = s.z + (f.z - s.z) * weight;
        // Normals are mixed linearly and not scaled back to unit length.
        v.nx = s.nx + (f.nx - s.nx) * weight;
        v.ny = s.ny + (f.ny - s.ny) * weight;
        v.nz = s.nz + (f.nz - s.nz) * weight;
    }
}
