// What the 2D drawing tests share: a program run in a forked child draws one
// frame and shows it; the test reads the window back from the X server and
// compares it with the image the drawing rules give, built pixel by pixel.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/gfx2d/backgrounds.h"
#include "runtime/host/frame_loop.h"
#include "support/program_child.h"
#include "support/temp_dir.h"

constexpr int kWidth = 160;
constexpr int kHeight = 120;

// Run-time colours are 0x00BBGGRR; the X server's 0xRRGGBB.
constexpr int32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kWhite = 0xFFFFFF, kYellow = 0x00FFFF;
constexpr int32_t kKey = 0x008000FF;
inline uint32_t Shown(int32_t colour) {
    const auto bits = static_cast<uint32_t>(colour);
    return (bits & 0xFF) << 16 | (bits & 0xFF00) | (bits >> 16 & 0xFF);
}

// The image the drawing rules give, built pixel by pixel.
struct Canvas {
    std::vector<uint32_t> pixels = std::vector<uint32_t>(kWidth * kHeight, 0);
    void Set(int x, int y, int32_t colour) { pixels[static_cast<size_t>(y * kWidth + x)] = Shown(colour); }
    void Fill(int x, int y, int width, int height, int32_t colour) {
        for (int j = y; j < y + height; ++j) {
            for (int i = x; i < x + width; ++i) Set(i, j, colour);
        }
    }
    void Put(int x, int y, uint32_t shown) { pixels[static_cast<size_t>(y * kWidth + x)] = shown; }  // 0xRRGGBB
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y * kWidth + x)]; }
};

inline void (*gDraw)() = nullptr;
inline std::string gDirectory;

inline void FrameSettings(ProgramSettings& settings) {
    settings.windowWidth = kWidth;
    settings.windowHeight = kHeight;
    settings.framesPerSecond = 60;
    settings.programName = "Draw";
}

// One frame drawn and shown; then the program waits, presenting nothing, so
// that the window keeps showing it.
inline void DrawOneFrame() {
    SetClearColour(0);
    PresentFrame();
    gDraw();
    PresentFrame();
    std::printf("drawn\n");
    std::fflush(stdout);
    while (!std::filesystem::exists(gDirectory + "/stop")) usleep(10000);
}

class FrameTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        gDirectory = dir_.string();
    }

    // The window's pixels after the program drew one frame with draw.
    std::vector<uint32_t> Render(void (*draw)()) {
        gDraw = draw;
        ProgramDefinition program;
        program.applySettings = FrameSettings;
        program.mainProgram = DrawOneFrame;
        const pid_t child = StartProgramChild(program, dir_.string(), Path("out.txt").string());
        std::vector<uint32_t> pixels;
        if (WaitForOutput(Path("out.txt").string(), "drawn\n", 20000)) {
            int width = 0, height = 0;
            pixels = XWindowImage(WaitForXWindow("Draw", 5000), width, height);
            EXPECT_EQ(width, kWidth);
            EXPECT_EQ(height, kHeight);
        }
        std::ofstream(Path("stop")) << "stop";
        EXPECT_EQ(WaitChild(child, 20000), 0);
        output_ = ReadFile(Path("out.txt"));
        return pixels;
    }

    // Every pixel within tolerance per channel; on a mismatch both images are
    // kept for looking at.
    void ExpectImage(const std::vector<uint32_t>& shown, const Canvas& expected, int tolerance = 0,
                     int strayPixels = 0) {
        ASSERT_EQ(shown.size(), expected.pixels.size());
        int wrong = 0;
        std::string first;
        for (size_t i = 0; i < shown.size(); ++i) {
            for (int shift : {0, 8, 16}) {
                const int a = static_cast<int>(shown[i] >> shift & 0xFF), b = static_cast<int>(expected.pixels[i] >> shift & 0xFF);
                if (std::abs(a - b) > tolerance) {
                    if (wrong == 0) {
                        char text[96];
                        std::snprintf(text, sizeof text, "first at (%zu, %zu): shown %06x, expected %06x", i % kWidth,
                                      i / kWidth, shown[i], expected.pixels[i]);
                        first = text;
                    }
                    ++wrong;
                    break;
                }
            }
        }
        EXPECT_LE(wrong, strayPixels) << first;
        // MZ_KEEP_IMAGES=1 keeps them also when they match, for looking at.
        if (wrong > strayPixels || std::getenv("MZ_KEEP_IMAGES") != nullptr) {
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            const std::string name = std::string("/tmp/") + info->name();
            SaveXImage(shown, kWidth, kHeight, name + "-shown.png");
            SaveXImage(expected.pixels, kWidth, kHeight, name + "-expected.png");
        }
    }

    std::string output_;
};
