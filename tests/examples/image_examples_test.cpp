// The image examples run as their users run them, their last frame saved
// with --shot and read back with ImageMagick.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "gfx2d/image_fixture.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

namespace {

using ImageExamplesTest = TempDirTest;

// Address of pixel (x, y) in tightly packed RGBA rows of the given width. For example, x 10 and y
// 20 in an 800-wide shot start at byte (20*800+10)*4 = 64040.
const uint8_t* PixelAt(const Bytes& rgba, int width, int x, int y) { return &rgba[static_cast<size_t>(y * width + x) * 4]; }

// The image's own pixels where it is drawn, the clear colour elsewhere, the
// keyed pixels showing the clear colour.
TEST_F(ImageExamplesTest, ShowimageDrawsTheFileAtItsPlaceOverTheClearColour) {
    // A 3 by 2 BMP. The pixel rgb(255,0,128) is expected to show the clear colour, while the other
    // five keep their own colours.
    Convert("-size 1x1 xc:red 'xc:rgb(255,0,128)' xc:lime +append \\( xc:blue xc:white xc:black +append \\) -append "
            "BMP3:'" + Path("small.bmp").string() + "'");
    // The clear colour 0x804020 appears in the shot as 32,64,128, its bytes in reverse order.
    const CommandRun run = RunCommand("cd '" + dir_.string() + "' && '" MZ_EXAMPLE_DIR "/showimage' small.bmp --at 10,20 "
                                      "--clear 0x804020 --frames 2 --shot '" + Path("shot.png").string() + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(Identify(Path("shot.png"), "%w %h"), "800 600");
    const Bytes shot = MagickPixels(Path("shot.png"));
    const char* image[2][3] = {{"255,0,0,255", "32,64,128,255", "0,255,0,255"},
                               {"0,0,255,255", "255,255,255,255", "0,0,0,255"}};
    for (int y = 0; y < 600; ++y) {
        for (int x = 0; x < 800; ++x) {
            // The image covers x 10 to 12 and y 20 to 21, matching --at 10,20 and its 3 by 2 size.
            const bool inside = x >= 10 && x < 13 && y >= 20 && y < 22;
            const std::string expected = inside ? image[y - 20][x - 10] : "32,64,128,255";
            // ASSERT stops at the first wrong pixel instead of reporting all 480,000.
            ASSERT_EQ(PixelTexts(PixelAt(shot, 800, x, y), 1)[0], expected) << x << "," << y;
        }
    }
}

TEST_F(ImageExamplesTest, ShowimageRefusesWhatItCannotRead) {
    const CommandRun missing = RunCommand("cd '" + dir_.string() + "' && '" MZ_EXAMPLE_DIR "/showimage' none.png --frames 1");
    // A missing file ends with status 1 and a message in the output.
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.output.find("is not an image it can read"), std::string::npos) << missing.output;
    const CommandRun usage = RunCommand("'" MZ_EXAMPLE_DIR "/showimage' --shot x.png");
    // --shot without an image file ends with status 2.
    EXPECT_EQ(usage.status, 2);
}

// Its floor is the packed tiles.jpg repeated from the top-left corner.
TEST_F(ImageExamplesTest, SpritesDrawsFromItsPackAndFilesAndSavesTheLastFrame) {
    const CommandRun run = RunCommand("cd '" + dir_.string() + "' && '" MZ_EXAMPLE_DIR "/sprites' --frames 20 --shot '" +
                                      Path("shot.png").string() + "'");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(Identify(Path("shot.png"), "%w %h"), "640 360");
    const Bytes shot = MagickPixels(Path("shot.png"));
    const Bytes tile = MagickPixels(MZ_EXAMPLE_DATA "/packed/tiles.jpg");
    // With a 32 by 32 tile repeated from 0,0, the shot's pixel (x, y) matches the tile's texel (x
    // mod 32, y mod 32).
    for (const auto& [x, y] : {std::pair{2, 350}, std::pair{25, 340}, std::pair{600, 10}}) {
        const uint8_t* shown = PixelAt(shot, 640, x, y);
        const uint8_t* texel = PixelAt(tile, 32, x % 32, y % 32);
        for (int channel = 0; channel < 3; ++channel) {
            // Each colour channel may differ by up to 3.
            EXPECT_NEAR(shown[channel], texel[channel], 3) << x << "," << y << " channel " << channel;
        }
    }
}

}  // namespace
