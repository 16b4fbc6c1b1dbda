// Sprites from a file beside the program (ship.bmp, whose pink background is
// the colour key) and from the program's own data pack (ball.png with its own
// alpha, tiles.jpg), drawn turned, zoomed and blended over 2D primitives.
// Escape or the close button ends it.
//
//   sprites [--frames N [--shot FILE.png]]   end by itself after N frames, saving the last
#include <cmath>
#include <cstdio>

#include "examples/example_options.h"
#include "runtime/gfx2d/draw_state.h"
#include "runtime/gfx2d/primitives.h"
#include "runtime/gfx2d/sprite_draw.h"
#include "runtime/gfx2d/sprite_files.h"

namespace {

constexpr int32_t kWidth = 640, kHeight = 360;
constexpr int32_t kShip = 1, kBall = 2, kTiles = 3;

ExampleOptions gOptions;

void ApplySettings(ProgramSettings& settings) {
    settings.windowWidth = kWidth;
    settings.windowHeight = kHeight;
    settings.framesPerSecond = 60;
    settings.programName = "Sprites";
}

bool Load(const char* name, int32_t slot) {
    SpriteLoad(name, slot);
    if (LastErrorCode() == 0) return true;
    std::fprintf(stderr, "sprites: %s cannot be loaded\n", name);
    return false;
}

void DrawFloor() {
    for (int32_t y = 0; y < kHeight; y += 32) {
        for (int32_t x = 0; x < kWidth; x += 32) SpriteDraw(kTiles, x, y);
    }
}

// A translucent panel with a frame of lines and a coloured hexagon on it.
void DrawPanel(double seconds) {
    SetTranslucency(-0.6);
    DrawFilledRect(20, 20, 200, 130, 0x302010);
    SetTranslucency(0);
    DrawLine(20, 20, 219, 20, 0xFFFFFF);
    DrawLine(219, 20, 219, 149, 0xFFFFFF);
    DrawLine(219, 149, 20, 149, 0xFFFFFF);
    DrawLine(20, 149, 20, 20, 0xFFFFFF);
    PolyBegin(-1, 0);
    PolyVertex(120, 85, 0, 0, 0xFFFFFF);
    for (int corner = 0; corner <= 6; ++corner) {
        const double angle = seconds + corner * 3.14159265358979 / 3;
        const int32_t colour = corner % 3 == 0 ? 0x3030FF : corner % 3 == 1 ? 0x30FF30 : 0xFF3030;
        PolyVertex(120 + 50 * std::cos(angle), 85 + 50 * std::sin(angle), 0, 0, colour);
    }
    PolyEnd();
    for (int32_t i = 0; i < 16; ++i) DrawPoint(30 + i * 12, 140, 0x00FFFF);
}

void MainProgram() {
    // Every image is tried, so each missing one is named.
    bool loaded = Load("ship.bmp", kShip);
    loaded = Load("ball.png", kBall) && loaded;
    loaded = Load("tiles.jpg", kTiles) && loaded;
    if (!loaded) return;
    for (long frame = 0; MoreFrames(gOptions, frame); ++frame) {
        const double seconds = static_cast<double>(frame) / 60;  // by frames: the same picture every run
        DrawFloor();
        DrawPanel(seconds);
        for (int ship = 0; ship < 5; ++ship) {
            const double around = seconds * 0.7 + ship * 2 * 3.14159265358979 / 5;
            const auto x = static_cast<int32_t>(420 + 120 * std::cos(around)), y = static_cast<int32_t>(180 + 120 * std::sin(around));
            SpriteDrawTurned(kShip, x - 16, y - 16, -around * 180 / 3.14159265358979);
        }
        SetTranslucency(0.9);  // additive: the balls glow
        for (int ball = 0; ball < 3; ++ball) {
            const double zoom = 1.5 + std::sin(seconds * 2 + ball) * 0.8;
            SpriteDrawZoomed(kBall, 408 + (ball - 1) * 40, 168, zoom, zoom);
        }
        SetTranslucency(0);
        EndExampleFrame(gOptions, frame);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (!ReadExampleOptions(argc, argv, gOptions)) return 2;
    RunExample(argc, argv, ApplySettings, MainProgram);
}
