// Drawing the converter's whole form (every text of a filled-in form, with
// glFinish) against a bare clear of the same window with glFinish, in the
// same run (target: at most 2 times). For reference it also draws every
// glyph quad of the form in one prebuilt draw: the floor of any way of
// drawing the glyphs. Needs an X display (scripts/bench runs it under its own
// Xvfb).
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/form_screens.h"
#include "bench/window/window_bench.h"
#include "runtime/gfx2d/bitmap_fonts.h"
#include "runtime/host/frame_loop.h"
#include "runtime/platform/gl_device.h"
#include "runtime/platform/gl_render.h"

namespace {

constexpr int kFrames = 300;

void Measure() {
    FontLoad(MZ_FONT_FILE, 0);
    FontSelect(0);
    FormState form;
    ResetForm(form);
    StringAssignText(form.settings.source, "flag");
    StringAssignText(form.settings.target, "out");
    StringAssignText(form.settings.shrink, "shrink");
    form.settings.scale = 0.25;
    form.settings.frames = 32;
    form.selectedRow = 2;
    const FormTexts texts = FormScreen(form);
    // The same glyph quads, laid out once (fixed width, 8 x 13 cells of a
    // 128 x 104 font in a 128 x 128 texture).
    std::vector<GLVertex2D> quads;
    for (const FormText& text : texts) {
        for (int32_t i = 0; i < text.text.length; ++i) {
            const auto x = static_cast<float>(text.x + 8 * i), y = static_cast<float>(text.y);
            const int c = text.text.text[i];
            const float s0 = static_cast<float>(c % 16) / 16, t0 = static_cast<float>(7 - c / 16) * 13 / 128;
            quads.push_back({x, y + 13, s0, t0, 0, 0, 0, 0});
            quads.push_back({x + 8, y + 13, s0 + 1.0f / 16, t0, 0, 0, 0, 0});
            quads.push_back({x + 8, y, s0 + 1.0f / 16, t0 + 13.0f / 128, 0, 0, 0, 0});
            quads.push_back({x, y, s0, t0 + 13.0f / 128, 0, 0, 0, 0});
        }
    }

    std::vector<double> drawn, cleared, floor;
    for (int frame = 0; frame < kFrames + 5; ++frame) {
        TimeDraw(drawn, frame >= 5, [&] {
            PlatformGLClear(true, false);
            for (const FormText& text : texts) PrintText(text.text, text.x, text.y, 0);
        });
        TimeDraw(cleared, frame >= 5, [] { PlatformGLClear(true, false); });
        PrintText("`", 0, 0, 0);  // the font's texture bound, as the form has it
        TimeDraw(floor, frame >= 5, [&] {
            PlatformGLClear(true, false);
            PlatformGLDraw(GLPrimitive::Quads, quads.data(), static_cast<int32_t>(quads.size()), true, false);
        });
    }
    const double ratio = Median(drawn) / Median(cleared);
    std::printf("the whole form (%zu glyphs): %.3f ms, a bare clear: %.3f ms: %.2f times (target at most 2)\n",
                quads.size() / 4, Median(drawn), Median(cleared), ratio);
    std::printf("  its glyph quads in one prebuilt draw: %.3f ms, %.2f times the clear, %.2f times the form\n",
                Median(floor), Median(floor) / Median(cleared), Median(drawn) / Median(floor));
    ReportTarget(ratio <= 2);
}

}  // namespace

int main(int argc, char** argv) { RunWindowBenchmark(argc, argv, 640, 120, Measure); }
