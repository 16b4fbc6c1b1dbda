// Printing 1,000 lines of 78 characters through PrintText against one
// glDrawArrays of the same quads from a prebuilt array, both finished with
// glFinish, in the same run (target: at most 1.3 times). The converter's font
// (app/data/font13.bmp), fixed-width. Needs an X display (scripts/bench runs
// it under its own Xvfb).
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/window/window_bench.h"
#include "runtime/gfx2d/bitmap_fonts.h"
#include "runtime/gfx2d/draw_state.h"
#include "runtime/gfx2d/texture_store.h"
#include "runtime/host/frame_loop.h"
#include "runtime/platform/gl_render.h"
#include "runtime/values/last_error.h"

namespace {

constexpr int kLines = 1000;
constexpr int kColumns = 78;
constexpr int kFrames = 30;
constexpr double kTarget = 1.3;

void Measure() {
    FontLoad(MZ_FONT_FILE, 0);
    if (LastErrorCode() != 0) {
        std::printf("cannot load %s\n", MZ_FONT_FILE);
        Host().exitCode = 1;
        return;
    }
    std::vector<std::string> lines(kLines);
    std::vector<double> ys(kLines);
    for (int i = 0; i < kLines; ++i) {
        for (int c = 0; c < kColumns; ++c) lines[i].push_back(static_cast<char>(33 + (i * 7 + c * 13) % 94));
        ys[i] = (i * 10) % 470;
    }
    // The same quads as PrintText lays them out, as separate quads.
    const TextureRecord& record = Textures()->records[kFontSlotBase];
    const FontTexture texture{record.width, record.height, record.uScale, record.vScale};
    GrowArray<TextVertex> strip;
    std::vector<GLVertex2D> quads;
    for (int i = 0; i < kLines; ++i) {
        int32_t advance = 0;
        LayoutText(Fonts()->glyphs[0], texture, lines[i].c_str(), 8, ys[i], false, strip, advance);
        for (int32_t v = 0; v < strip.count; v += 4) {
            for (const int corner : {0, 1, 3, 2}) {
                const TextVertex& at = strip[v + corner];
                quads.push_back({at.x, at.y, at.s, at.t, 0, 0, 0, 0});
            }
        }
    }

    std::vector<double> commands, array;
    for (int frame = 0; frame < kFrames + 2; ++frame) {
        TimeDraw(commands, frame >= 2, [&] {
            for (int i = 0; i < kLines; ++i) PrintText(lines[i].c_str(), 8, ys[i], 0);
        });
        TimeDraw(array, frame >= 2, [&] {
            BindSpriteTexture(kFontSlotBase);
            SetSpriteTextureFilter(GLFilter::Nearest);
            PlatformGLDraw(GLPrimitive::Quads, quads.data(), static_cast<int32_t>(quads.size()), true, false);
        });
    }
    const double ratio = Median(commands) / Median(array);
    std::printf("1,000 lines of 78 characters: PrintText %.2f ms, one glDrawArrays %.2f ms: %.2f times (target at most %.1f)\n",
                Median(commands), Median(array), ratio, kTarget);
    ReportTarget(ratio <= kTarget);
}

}  // namespace

int main(int argc, char** argv) { RunWindowBenchmark(argc, argv, 640, 480, Measure); }
