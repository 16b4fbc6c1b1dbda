// Drawing 10,000 sprites a frame through SpriteDraw against one glDrawArrays
// of the same quads from a prebuilt array, both finished with glFinish, in the
// same run (target: at most 1.5 times). Needs an X display (scripts/bench
// runs it under its own Xvfb).
#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench/window/window_bench.h"
#include "runtime/gfx2d/draw_state.h"
#include "runtime/gfx2d/sprite_draw.h"
#include "runtime/gfx2d/sprite_files.h"
#include "runtime/gfx2d/texture_store.h"
#include "runtime/host/frame_loop.h"
#include "runtime/platform/gl_render.h"

namespace {

// Builds one 32 x 32 sprite in slot 1 from generated pixels and places 10,000 copies at
// pseudo-random spots inside the 640 x 480 window. Each frame it times two ways of drawing them:
// 10,000 SpriteDraw calls, and one PlatformGLDraw of a quad array built up front from the texture
// record's uScale and vScale. Both go through TimeDraw, and the ratio of their medians is the
// verdict passed to ReportTarget.
constexpr int kSprites = 10000;
constexpr int kFrames = 30;
constexpr int32_t kSlot = 1;
constexpr int32_t kSide = 32;

void Measure() {
    BasicArray<int32_t> pixels;
    ArrayDim(pixels, kSide * kSide);
    // Every pixel has its top byte set and its lower bytes from i scrambled by a multiply, so the
    // texture is not uniform.
    for (int32_t i = 0; i < pixels.count; ++i) pixels.data[i] = static_cast<int32_t>(0xFF000000u | (i * 2654435761u >> 8));
    SpriteFromPixels(pixels, kSlot, kSide, kSide);
    const TextureRecord& record = Textures()->records[kSlot];

    std::vector<int32_t> xs(kSprites), ys(kSprites);
    uint32_t seed = 12345;
    for (int i = 0; i < kSprites; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // The shift leaves a non-negative value below 2^24, and the modulo keeps x in 0..607 and y
        // in 0..447, so each sprite lies wholly inside the window.
        xs[i] = static_cast<int32_t>(seed >> 8) % (640 - kSide);
        seed = seed * 1664525u + 1013904223u;
        ys[i] = static_cast<int32_t>(seed >> 8) % (480 - kSide);
    }
    // The same quads as SpriteDraw makes them.
    std::vector<GLVertex2D> quads;
    for (int i = 0; i < kSprites; ++i) {
        const auto left = static_cast<float>(xs[i]), top = static_cast<float>(ys[i]);
        const float right = left + kSide, bottom = top + kSide;
        // Corners run right-top, left-top, left-bottom, right-bottom: right edges take uScale and
        // left 0, top edges take vScale and bottom 0.
        quads.push_back({right, top, record.uScale, record.vScale, 0, 0, 0, 0});
        quads.push_back({left, top, 0, record.vScale, 0, 0, 0, 0});
        quads.push_back({left, bottom, 0, 0, 0, 0, 0, 0});
        quads.push_back({right, bottom, record.uScale, 0, 0, 0, 0, 0});
    }

    std::vector<double> commands, array;
    // Two extra rounds: frames 0 and 1 are drawn and presented but their times are not kept.
    for (int frame = 0; frame < kFrames + 2; ++frame) {
        TimeDraw(commands, frame >= 2, [&] {
            for (int i = 0; i < kSprites; ++i) SpriteDraw(kSlot, xs[i], ys[i]);
        });
        TimeDraw(array, frame >= 2, [&] {
            BindSpriteTexture(kSlot);
            PlatformGLTextureFilter(GLFilter::Linear, GLFilter::Linear);
            PlatformGLDraw(GLPrimitive::Quads, quads.data(), static_cast<int32_t>(quads.size()), true, false);
        });
    }
    // A ratio of 1.5 or less meets the target, for example 6 ms against 4 ms.
    const double ratio = Median(commands) / Median(array);
    std::printf("10,000 sprites a frame: SpriteDraw %.2f ms, one glDrawArrays %.2f ms: %.2f times (target at most 1.5)\n",
                Median(commands), Median(array), ratio);
    ReportTarget(ratio <= 1.5);
}

}  // namespace

int main(int argc, char** argv) { RunWindowBenchmark(argc, argv, 640, 480, Measure); }
