// The model viewer run as its users run it: models made with the model
// writer (and one converted by the converter), the last frame saved with
// --shot and compared with what the drawing rules give. With --camera
// 0,0,10,0,0,0 --fov 90 --size 160x120 a point (X, Y, 0) of the scene lands
// on pixel (80 + 6 X, 60 - 6 Y).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/gfx2d/image_buffer.h"
#include "runtime/gfx2d/image_files.h"
#include "support/run_command.h"
#include "support/temp_dir.h"
#include "tools/mzwmake/mzw_writer.h"

namespace {

constexpr const char* kScene = " --camera 0,0,10,0,0,0 --fov 90 --size 160x120 --clear 0 --frames 3";

int PixelX(double x) { return static_cast<int>(std::lround(80 + 6 * x)); }
int PixelY(double y) { return static_cast<int>(std::lround(60 - 6 * y)); }

// A square of two triangles from x0 to x0 + 2 and y -1 to 1, facing the camera.
void AddSquare(MzwFrameData& frame, float x0, uint8_t colour) {
    const float corners[6][2] = {{0, -1}, {2, -1}, {2, 1}, {0, -1}, {2, 1}, {0, 1}};
    for (const auto& c : corners) frame.records.push_back(MzwFloatRecord{x0 + c[0], c[1], 0, 5, colour});
}

class MzaviewTest : public TempDirTest {
protected:
    // frames[i]: the x of frame i's square.
    void WriteSquares(const std::string& name, const std::vector<float>& frames, uint32_t colour) {
        MzwModelData model;
        model.colours = {colour};
        for (float x : frames) {
            MzwFrameData frame;
            AddSquare(frame, x, 0);
            model.frames.push_back(frame);
        }
        for (int i = 0; i < 6; ++i) model.texCoords.insert(model.texCoords.end(), {0, 0});
        const std::vector<uint8_t> bytes = WriteMzwBytes(model);
        std::ofstream(Path(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    CommandRun View(const std::string& arguments) {
        return RunCommand("cd '" + dir_.string() + "' && '" MZAVIEW_PATH "' " + arguments + " 2>&1");
    }

    // The shot's pixel as 0xRRGGBB.
    uint32_t Pixel(int x, int y) {
        if (shot_.width == 0 && !DecodeImageFile(shot_, Path("shot.png").c_str(), -1)) return 0xFFFFFFFFu;
        const uint8_t* p = shot_.pixels + 4 * (static_cast<size_t>(y) * static_cast<size_t>(shot_.width) + static_cast<size_t>(x));
        return static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
    }

    void ExpectPixel(double x, double y, uint32_t expected, int tolerance = 2) {
        const uint32_t actual = Pixel(PixelX(x), PixelY(y));
        for (int shift : {0, 8, 16}) {
            const int a = static_cast<int>(actual >> shift & 0xFF), b = static_cast<int>(expected >> shift & 0xFF);
            EXPECT_LE(std::abs(a - b), tolerance)
                << "at (" << x << ", " << y << "): shown " << std::hex << actual << ", expected " << expected;
        }
    }

    ImageBuffer shot_;
};

TEST_F(MzaviewTest, DrawsTheChosenBlendCentredUnlitOrLitAndFogged) {
    // Frames at x -4 and 2: the model's centre (frame 0's) is x -3, moved to the middle.
    WriteSquares("walk.mzw", {-4, 2}, 0x0000FF);
    CommandRun run = View("walk.mzw --frame 0,1,0.5 --light off" + std::string(kScene) + " --shot shot.png");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(shot_.width, 0);
    // Half way: x -1 to 1 in the model, 2 to 4 once centred.
    ExpectPixel(3, 0, 0xFF0000);
    ExpectPixel(0, 0, 0);
    ExpectPixel(6, 0, 0);
    EXPECT_EQ(shot_.width, 160);
    EXPECT_EQ(shot_.height, 120);

    // Lit by a white light shining onto the square's face: the ambient 0.04
    // plus the full colour; fogged half way to blue at distance 10.
    ReleaseImageBuffer(shot_);
    run = View("walk.mzw --frame 0,0,0 --light 0,0,-1" + std::string(kScene) + " --shot shot.png");
    ASSERT_EQ(run.status, 0) << run.output;
    ExpectPixel(0, 0, 0xFF0A0A);
    ReleaseImageBuffer(shot_);
    run = View("walk.mzw --frame 0,0,0 --light off --fog 0,20,0xFF0000" + std::string(kScene) + " --shot shot.png");
    ASSERT_EQ(run.status, 0) << run.output;
    ExpectPixel(0, 0, 0x800080);
}

TEST_F(MzaviewTest, ShowsAnMzwModelAndItsConvertedMzaSideBySide) {
    WriteSquares("square.mzw", {-1, -1, -1}, 0x0000FF);
    const CommandRun convert =
        RunCommand("cd '" + dir_.string() + "' && '" MZAEXPORT_PATH "' --batch square converted --frames 3 2>&1");
    ASSERT_EQ(convert.status, 0) << convert.output;
    const CommandRun run =
        View("square.mzw converted.mza --light off" + std::string(kScene) + " --shot shot.png");
    ASSERT_EQ(run.status, 0) << run.output;
    // The square's bounding radius is the square root of 2; each model stands
    // 1.1 radii from the middle: the source red on the left, the MZA (written
    // without colours) white on the right.
    const double offset = 1.1 * std::sqrt(2.0);
    ExpectPixel(-offset, 0, 0xFF0000);
    ExpectPixel(offset, 0, 0xFFFFFF);
    ExpectPixel(0, 0, 0);
    ExpectPixel(-offset, 2, 0);
}

TEST_F(MzaviewTest, PlaysTheBundledSampleFramedInTheWindow) {
    const CommandRun run = View("'" MZ_SAMPLE_MODEL "' --frames 20 --shot shot.png");
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_EQ(Pixel(0, 0), 0x202030u);  // the default background
    // The model fills part of the window and leaves its border free.
    int covered = 0, border = 0;
    for (int y = 0; y < shot_.height; ++y) {
        for (int x = 0; x < shot_.width; ++x) {
            if (Pixel(x, y) == 0x202030u) continue;
            ++covered;
            if (x < 10 || y < 10 || x >= shot_.width - 10 || y >= shot_.height - 10) ++border;
        }
    }
    EXPECT_GT(covered, shot_.width * shot_.height / 20);
    EXPECT_EQ(border, 0);
}

TEST_F(MzaviewTest, RefusesWhatItCannotShow) {
    std::ofstream(Path("text.mzw")) << "not a model";
    const struct {
        std::string arguments;
        int status;
        std::string message;
    } cases[] = {
        {"missing.mzw --frames 1", 1, "missing.mzw is not a model it can read"},
        {"text.mzw --frames 1", 1, "text.mzw is not a model it can read"},
        {"--frames 1", 2, "usage:"},
        {"a.mzw b.mzw c.mzw", 2, "usage:"},
        {"a.mzw --fov 0", 2, "usage:"},
        {"a.mzw --frame 1,2", 2, "usage:"},
        {"a.mzw --size 0x10", 2, "usage:"},
        {"a.mzw --light 1,2", 2, "usage:"},
    };
    for (const auto& c : cases) {
        const CommandRun run = View(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.arguments << "\n" << run.output;
    }
}

}  // namespace
