// 2D drawing as the user sees it: each test runs a program in a forked child
// that draws one frame and shows it; the test reads the window back from the
// X server and compares it with the image the drawing rules give.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gfx2d/display/frame_fixture.h"
#include "runtime/gfx2d/backgrounds.h"
#include "runtime/gfx2d/draw_state.h"
#include "runtime/gfx2d/primitives.h"
#include "runtime/gfx2d/render_targets.h"
#include "runtime/gfx2d/sprite_collide.h"
#include "runtime/gfx2d/sprite_draw.h"
#include "runtime/gfx2d/sprite_files.h"
#include "runtime/gfx2d/texture_store.h"
#include "runtime/host/frame_loop.h"

namespace {

class Draw2DTest : public FrameTest {};

TEST_F(Draw2DTest, PointsLinesAndRectanglesCoverExactlyTheirPixels) {
    const auto shown = Render([] {
        DrawPoint(3, 4, kRed);
        DrawLine(10, 2, 10, 12, kGreen);  // both end pixels
        DrawLine(20, 5, 30, 5, kBlue);
        DrawFilledRect(40, 10, 6, 4, kWhite);
        DrawFilledRect(100, 50, -10, 3, kYellow);  // x 91 to 100
        DrawFilledRect(60, 80, 5, -3, kRed);       // y 78 to 80
        DrawPoint(70, 70, kKey);                   // alpha 0: the cut-off drops it
        DrawFilledRect(120, 100, 4, 4, kKey);      // written with the alpha test off
    });
    Canvas expected;
    expected.Set(3, 4, kRed);
    expected.Fill(10, 2, 1, 11, kGreen);
    expected.Fill(20, 5, 11, 1, kBlue);
    expected.Fill(40, 10, 6, 4, kWhite);
    expected.Fill(91, 50, 10, 3, kYellow);
    expected.Fill(60, 78, 5, 3, kRed);
    expected.Fill(120, 100, 4, 4, kKey);
    ExpectImage(shown, expected);
}

TEST_F(Draw2DTest, TranslucencyBlendsNormallyOrAdditivelyAndTheCutOffDropsFaintPixels) {
    const auto shown = Render([] {
        DrawFilledRect(0, 0, kWidth, kHeight, kRed);
        SetTranslucency(-0.5);  // normal blending at half strength
        DrawFilledRect(10, 10, 20, 20, kBlue);
        SetTranslucency(0.5);  // additive at half strength
        DrawFilledRect(40, 10, 20, 20, kGreen);
        SetTranslucency(-2);  // normal blending at full strength
        DrawFilledRect(70, 10, 20, 20, kBlue);
        SetTranslucency(-0.5);
        SetAlphaCutoff(0.6);  // alpha 0.5 falls below: nothing drawn
        DrawFilledRect(100, 10, 20, 20, kBlue);
        SetAlphaCutoff(1);  // no alpha test
        DrawFilledRect(130, 10, 20, 20, kBlue);
        SetTranslucency(0);
        DrawFilledRect(10, 50, 20, 20, kGreen);
    });
    Canvas expected;
    expected.Fill(0, 0, kWidth, kHeight, kRed);
    expected.Fill(10, 10, 20, 20, 0x7F0080);  // half blue, half red
    expected.Fill(40, 10, 20, 20, 0x007FFF);  // red plus half green
    expected.Fill(70, 10, 20, 20, kBlue);
    expected.Fill(130, 10, 20, 20, 0x7F0080);
    expected.Fill(10, 50, 20, 20, kGreen);
    ExpectImage(shown, expected, 2);
}

TEST_F(Draw2DTest, VertexBatchDrawsTrianglesFansAndJoinedStrips) {
    const auto shown = Render([] {
        PolyBegin(-1, 1);  // two separate triangles: a square
        PolyVertex(10, 10, 0, 0, kRed);
        PolyVertex(30, 10, 0, 0, kRed);
        PolyVertex(30, 30, 0, 0, kRed);
        PolyVertex(10, 10, 0, 0, kRed);
        PolyVertex(30, 30, 0, 0, kRed);
        PolyVertex(10, 30, 0, 0, kRed);
        PolyEnd();
        PolyBegin(-1, 0);  // a fan: another square
        PolyVertex(40, 10, 0, 0, kGreen);
        PolyVertex(60, 10, 0, 0, kGreen);
        PolyVertex(60, 30, 0, 0, kGreen);
        PolyVertex(40, 30, 0, 0, kGreen);
        PolyEnd();
        PolyBegin(-1, 2);  // two strips joined into one batch
        PolyVertex(70, 10, 0, 0, kBlue);
        PolyVertex(70, 20, 0, 0, kBlue);
        PolyVertex(80, 10, 0, 0, kBlue);
        PolyVertex(80, 20, 0, 0, kBlue);
        PolyJoin();
        PolyVertex(90, 10, 0, 0, kWhite);
        PolyVertex(90, 20, 0, 0, kWhite);
        PolyVertex(100, 10, 0, 0, kWhite);
        PolyVertex(100, 20, 0, 0, kWhite);
        PolyEnd();
        PolyBegin(-1, 0);  // the colour key: alpha 0, dropped by the cut-off
        PolyVertex(10, 50, 0, 0, kKey);
        PolyVertex(30, 50, 0, 0, kKey);
        PolyVertex(30, 70, 0, 0, kKey);
        PolyEnd();
    });
    Canvas expected;
    expected.Fill(10, 10, 20, 20, kRed);
    expected.Fill(40, 10, 20, 20, kGreen);
    expected.Fill(70, 10, 10, 10, kBlue);
    expected.Fill(90, 10, 10, 10, kWhite);
    ExpectImage(shown, expected);
}

// A pattern drawn, grabbed into a sprite, and drawn again elsewhere.
void DrawPattern(int x, int y) {
    DrawFilledRect(x, y, 8, 8, kRed);
    DrawFilledRect(x + 8, y, 8, 8, kGreen);
    DrawFilledRect(x, y + 8, 8, 8, kBlue);
    DrawFilledRect(x + 8, y + 8, 8, 8, kWhite);
    DrawPoint(x + 1, y + 1, kYellow);
}
void ExpectPattern(Canvas& canvas, int x, int y) {
    canvas.Fill(x, y, 8, 8, kRed);
    canvas.Fill(x + 8, y, 8, 8, kGreen);
    canvas.Fill(x, y + 8, 8, 8, kBlue);
    canvas.Fill(x + 8, y + 8, 8, 8, kWhite);
    canvas.Set(x + 1, y + 1, kYellow);
}

TEST_F(Draw2DTest, ScreenGrabsDrawBackAtOneToOneStretchedTurnedAndAsFrames) {
    const auto shown = Render([] {
        DrawPattern(0, 0);
        SpriteFromScreen(5, 0, 0, 16, 16);
        DrawFilledRect(0, 0, 16, 16, 0);
        SpriteDraw(5, 20, 4);
        SetSpriteFiltering(0);
        SpriteDrawStretched(5, 40, 4, 32, 32);
        SpriteDrawTurned(5, 80, 4, 180);
        SpriteSetFrameSize(5, 8, 8);  // four frames of 8 x 8
        SpriteDrawFrame(5, 3, 100, 4);
        SpriteDrawFrame(5, 1, 110, 4);
    });
    Canvas expected;
    ExpectPattern(expected, 20, 4);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const int32_t colours[2][2] = {{kRed, kGreen}, {kBlue, kWhite}};
            expected.Set(40 + x, 4 + y, x / 2 == 1 && y / 2 == 1 ? kYellow : colours[y / 16][x / 16]);
        }
    }
    for (int y = 0; y < 16; ++y) {  // turned half round
        for (int x = 0; x < 16; ++x) {
            Canvas one;
            ExpectPattern(one, 0, 0);
            expected.pixels[static_cast<size_t>((4 + y) * kWidth + 80 + x)] = one.At(15 - x, 15 - y);
        }
    }
    expected.Fill(100, 4, 8, 8, kWhite);  // frame 3: column 1, row 1
    expected.Fill(110, 4, 8, 8, kGreen);  // frame 1: column 1, row 0
    ExpectImage(shown, expected);
}

TEST_F(Draw2DTest, KeyColouredPixelsOfAGrabAreTransparent) {
    const auto shown = Render([] {
        DrawFilledRect(0, 0, 16, 16, kGreen);
        DrawFilledRect(4, 4, 8, 8, kKey);
        SpriteFromScreen(9, 0, 0, 16, 16);
        DrawFilledRect(0, 0, 16, 16, 0);
        DrawFilledRect(30, 30, 16, 16, kBlue);
        SpriteDraw(9, 30, 30);
        SetColourKey(-1);  // no key: white stays white (it is not taken for a key)
        DrawFilledRect(0, 0, 16, 16, kWhite);
        SpriteFromScreen(10, 0, 0, 16, 16);
        DrawFilledRect(0, 0, 16, 16, 0);
        DrawFilledRect(60, 30, 16, 16, kBlue);
        SpriteDraw(10, 60, 30);
    });
    Canvas expected;
    expected.Fill(30, 30, 16, 16, kGreen);
    expected.Fill(34, 34, 8, 8, kBlue);  // the blue below shows through
    expected.Fill(60, 30, 16, 16, kWhite);
    ExpectImage(shown, expected);
}

TEST_F(Draw2DTest, RenderTargetsDrawIntoASpriteThatThenDrawsOnTheScreen) {
    const auto shown = Render([] {
        RenderTargetCreate(0, 7, 40, 30);
        RenderTargetUse(0);
        int32_t width = 0, height = 0;
        ScreenSize(width, height);
        std::printf("target %dx%d\n", width, height);
        DrawFilledRect(0, 0, 40, 30, kBlue);
        DrawFilledRect(5, 5, 10, 10, kRed);
        DrawPoint(39, 29, kYellow);
        std::printf("read %06x\n", ReadScreenPixel(6, 6));
        RenderTargetUse(-1);
        ScreenSize(width, height);
        std::printf("screen %dx%d\n", width, height);
        SpriteDraw(7, 50, 60);
        RenderTargetCreate(32, 7, 10, 10);  // no such target: nothing happens
    });
    EXPECT_NE(output_.find("target 40x30\nread 0000ff\nscreen 160x120\n"), std::string::npos) << output_;
    Canvas expected;
    expected.Fill(50, 60, 40, 30, kBlue);
    expected.Fill(55, 65, 10, 10, kRed);
    expected.Set(89, 89, kYellow);
    ExpectImage(shown, expected);
}

TEST_F(Draw2DTest, OrientationTurnsTheScreenAndSwapsItsSize) {
    const auto shown = Render([] {
        SetOrientation(7);  // clamped to 3
        int32_t width = 0, height = 0;
        ScreenSize(width, height);
        std::printf("turned %dx%d\n", width, height);
        SetOrientation(2);  // half round: the top-left corner is the bottom-right
        DrawFilledRect(0, 0, 10, 5, kGreen);
        std::printf("read %06x\n", ReadScreenPixel(1, 1));
        SetOrientation(0);
    });
    EXPECT_NE(output_.find("turned 120x160\nread 00ff00\n"), std::string::npos) << output_;
    Canvas expected;
    expected.Fill(kWidth - 10, kHeight - 5, 10, 5, kGreen);
    ExpectImage(shown, expected, 0, 2 * (10 + 5));  // the edges may move by the pixel shift
}

TEST_F(Draw2DTest, BackgroundFromTheScreenIsDrawnUnderTheNextFrames) {
    const auto shown = Render([] {
        DrawFilledRect(20, 20, 30, 30, kGreen);
        BackgroundFromScreen();
        PresentFrame();  // the next frame starts from the background, not from black
        DrawFilledRect(100, 20, 10, 10, kRed);
    });
    Canvas expected;
    expected.Fill(20, 20, 30, 30, kGreen);
    expected.Fill(100, 20, 10, 10, kRed);
    ExpectImage(shown, expected);
}

// Opaque pixels collide; touching edges, transparent parts and texels outside
// a sprite do not.
TEST_F(Draw2DTest, SpritesCollideWhereOpaquePixelsOverlap) {
    Render([] {
        DrawFilledRect(0, 0, 10, 10, kWhite);
        SpriteFromScreen(1, 0, 0, 10, 10);  // fully opaque
        DrawFilledRect(0, 0, 10, 10, kKey);
        DrawFilledRect(8, 8, 2, 2, kWhite);
        SpriteFromScreen(2, 0, 0, 10, 10);  // opaque only in its bottom-right 2 x 2
        DrawFilledRect(0, 0, 32, 16, kWhite);
        DrawFilledRect(16, 0, 16, 16, kKey);
        SpriteFromScreen(3, 0, 0, 32, 16);  // two frames of 16 x 16: opaque, then transparent
        SpriteSetFrameSize(3, 16, 16);
        SpriteSetFrameSize(1, 10, 10);  // one frame
        DrawFilledRect(0, 0, 40, 20, 0);
        const struct {
            int32_t a, xa, ya, b, xb, yb;
        } cases[] = {
            {1, 0, 0, 1, 10, 0},   // touching edges
            {1, 0, 0, 1, 9, 0},    // one column over
            {1, 0, 0, 1, 9, 9},    // one pixel over
            {1, 0, 0, 2, 5, 5},    // over the transparent part only
            {1, 0, 0, 2, -8, -8},  // over its opaque corner
            {1, 0, 0, 1, 100, 0},  // apart
            {1, 0, 0, 70000, 0, 0},  // no such slot
        };
        for (const auto& c : cases) std::printf("%d", SpriteCollide(c.a, c.xa, c.ya, c.b, c.xb, c.yb) ? 1 : 0);
        std::printf(" frames %d%d%d\n", SpriteFrameCollide(3, 0, 0, 0, 1, 0, 5, 5) ? 1 : 0,
                    SpriteFrameCollide(3, 1, 0, 0, 1, 0, 5, 5) ? 1 : 0,
                    SpriteFrameCollide(3, 0, 0, 0, 3, 0, 16, 0) ? 1 : 0);
    });
    EXPECT_NE(output_.find("0110100 frames 100\n"), std::string::npos) << output_;
}

// Without BGRA pixel transfers and without framebuffer objects (taken away
// through the driver's extension override): grabs and reads use RGBA, and a
// render target says in the log that it cannot be made; drawing stays on the
// screen.
TEST_F(Draw2DTest, WithoutBgraAndFramebufferObjectsTheFallBacksHold) {
    ::setenv("MESA_EXTENSION_OVERRIDE", "-GL_EXT_framebuffer_object -GL_EXT_bgra", 1);
    const auto shown = Render([] {
        DrawPattern(0, 0);
        SpriteFromScreen(5, 0, 0, 16, 16);
        DrawFilledRect(0, 0, 16, 16, 0);
        SpriteDraw(5, 20, 4);
        RenderTargetCreate(0, 7, 40, 30);
        RenderTargetUse(0);
        DrawFilledRect(60, 60, 5, 5, kRed);  // still on the screen
        RenderTargetUse(-1);
        BasicArray<int32_t> pixels;
        const bool read = SpriteToPixels(pixels, 5);
        std::printf("pixels %d first %08x read %06x\n", read ? 1 : 0, read ? static_cast<uint32_t>(pixels.data[0]) : 0u,
                    ReadScreenPixel(21, 5));
    });
    ::unsetenv("MESA_EXTENSION_OVERRIDE");
    EXPECT_NE(output_.find("pixels 1 first ff0000ff read 00ffff\n"), std::string::npos) << output_;
    const std::string log = ReadLog();
    EXPECT_NE(log.find("BGRA ext NOT supported\n"), std::string::npos);
    EXPECT_NE(log.find("render target 0 cannot be made: no framebuffer objects\n"
                       "render target 0 has no framebuffer: drawing stays on the screen\n"),
              std::string::npos)
        << log;
    Canvas expected;
    ExpectPattern(expected, 20, 4);
    expected.Fill(60, 60, 5, 5, kRed);
    ExpectImage(shown, expected);
}

}  // namespace
