// Scene files with a window: a scene packed into a data pack loads with its
// textures uploaded, read back from the GL and compared with the images'
// own pixels; loading the slot again deletes them. The program runs in a
// forked child and prints what it finds.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gfx2d/image_fixture.h"
#include "gfx3d/model_fixture.h"
#include "runtime/files/data_pack.h"
#include "runtime/gfx3d/model_store.h"
#include "runtime/host/frame_loop.h"
#include "runtime/platform/gl_render.h"
#include "support/program_child.h"
#include "support/temp_dir.h"
#include "tools/mzpack/pack_writer.h"

namespace {

// Window and timing settings that RunMainInChild applies to each child program.
void Settings(ProgramSettings& settings) {
    settings.windowWidth = 160;
    settings.windowHeight = 120;
    settings.framesPerSecond = 60;
    settings.programName = "Scene";
}

// A texture's level 0 as "r,g,b,a" texts, texture row 0 first.
void PrintTexture(const char* name, uint32_t texture, int width, int height) {
    // The buffer holds exactly width × height RGBA bytes, so callers pass the texture's true size.
    // Binding 0 afterwards leaves no texture bound for the code that follows.
    std::vector<uint8_t> texels(static_cast<size_t>(width * height * 4));
    PlatformGLBindTexture(texture);
    PlatformGLReadTexture(texels.data());
    PlatformGLBindTexture(0);
    std::printf("%s:", name);
    for (size_t i = 0; i < texels.size(); i += 4) {
        std::printf(" %u,%u,%u,%u", texels[i], texels[i + 1], texels[i + 2], texels[i + 3]);
    }
    std::printf("\n");
}

// Triangle t has its corners at (t, 0), (t + 1, 0) and (t, 1), so `count` sets the model's face
// count. Triangles(2) plus Triangles(3) gives the 5 faces the test expects.
std::vector<uint8_t> Triangles(int count) {
    std::vector<MzwFloatRecord> records;
    for (int t = 0; t < count; ++t) {
        records.push_back(FloatRecord(static_cast<float>(t), 0, 0));
        records.push_back(FloatRecord(static_cast<float>(t) + 1, 0, 0));
        records.push_back(FloatRecord(static_cast<float>(t), 1, 0));
    }
    return WriteMzwBytes(FloatModel({0x00FFFFFFu}, {records}));
}

class SceneTexturesTest : public TempDirTest {
protected:
    // Runs `program` in a forked child inside the temp directory, with its output sent to out.txt.
    // The child must exit with 0, and the file's text is returned for matching.
    std::string Run(void (*program)()) {
        EXPECT_EQ(RunMainInChild(Settings, program, dir_.string(), Path("out.txt").string()), 0);
        return ReadFile(Path("out.txt"));
    }

    // The image's rows bottom first, as the texture holds them.
    std::string UpsideDown(const std::string& file, int width, int height) {
        // If the pixel count is wrong, the loop condition stops at once and the text stays empty,
        // so the EXPECT above reports the cause. For wall.png, row 1 (white, rgb(10,20,30),
        // yellow) comes out before row 0 (red, lime, blue).
        const Bytes pixels = MagickPixels(Path(file));
        EXPECT_EQ(pixels.size(), static_cast<size_t>(width * height * 4)) << file;
        std::string text;
        for (int row = height - 1; row >= 0 && pixels.size() == static_cast<size_t>(width * height * 4); --row) {
            for (const std::string& pixel : PixelTexts(pixels.data() + row * width * 4, static_cast<size_t>(width))) {
                text += " " + pixel;
            }
        }
        return text;
    }
};

TEST_F(SceneTexturesTest, APackedSceneUploadsItsTexturesAndAReloadDeletesThem) {
    // 3 x 2 PNG and 2 x 2 BMP, each row different; the BMP holds the colour
    // key of image loads (255, 0, 128), which becomes transparent black.
    Convert("-size 1x1 xc:red xc:lime xc:blue +append \\( xc:white 'xc:rgb(10,20,30)' xc:yellow +append \\) "
            "-append PNG24:'" + Path("wall.png").string() + "'");
    Convert("-size 1x1 'xc:rgb(255,0,128)' xc:cyan +append \\( xc:magenta xc:black +append \\) -append BMP3:'" +
            Path("floor.bmp").string() + "'");
    // Texture numbers in the scene are one-based and become zero-based on meshes: 1ta=1 gives 0,
    // 1tb=2 gives 1 and 2ta=3 gives 2. Object 2 has no tb and reads 0. Texture 3 is four bytes
    // that are not an image, and its slot is expected to stay 0.
    const std::string scene =
        ";MZS\n[textures]\ncount=3\n1=maps/wall.png\n2=floor.bmp\n3=broken.png\n"
        "[objects]\ncount=2\n1=a.mzw\n1ta=1\n1tb=2\n2=b.mzw\n2ta=3\n";
    std::vector<uint8_t> pack;
    std::string error;
    ASSERT_TRUE(BuildPack({{"scene.mzs", {scene.begin(), scene.end()}},
                           {"a.mzw", Triangles(2)},
                           {"b.mzw", Triangles(3)},
                           {"wall.png", ReadBytes(Path("wall.png"))},
                           {"floor.bmp", ReadBytes(Path("floor.bmp"))},
                           {"broken.png", {1, 2, 3, 4}}},
                          PackLayout{}, pack, error))
        << error;
    WriteBytes(Path("data.pak"), pack);
    WriteBytes(Path("single.mzw"), Triangles(1));

    const std::string out = Run([] {
        SetDataPack(InTestFolder("data.pak"), InTestFolder("data.pak"));
        ModelLoad("art/scene.mzs", 2);
        const ModelSlot& slot = Models().slots[2];
        // 99 marks a texture table of the wrong size, so textures[2] is never read out of range.
        std::printf("meshes %d faces %d textures %d broken %u\n", slot.meshes.count, ModelFaceCount(2),
                    slot.textures.count, slot.textures.count == 3 ? slot.textures[2] : 99u);
        // Returning early keeps the later lines from indexing missing entries. Their absence then
        // fails the expectations in the parent.
        if (slot.textures.count != 3 || slot.meshes.count != 2) return;
        std::printf("mesh textures %d %d %d %d\n", slot.meshes[0].textureA, slot.meshes[0].textureB,
                    slot.meshes[1].textureA, slot.meshes[1].textureB);
        PrintTexture("wall", slot.textures[0], 3, 2);
        PrintTexture("floor", slot.textures[1], 2, 2);
        // The names are copied before the reload because reloading slot 2 empties slot.textures.
        // Its count reads 0 afterwards.
        const uint32_t old[2] = {slot.textures[0], slot.textures[1]};
        std::printf("textures before %d %d\n", PlatformGLIsTexture(old[0]) ? 1 : 0,
                    PlatformGLIsTexture(old[1]) ? 1 : 0);
        ModelLoad(InTestFolder("single.mzw"), 2);
        std::printf("textures after %d %d, %d left\n", PlatformGLIsTexture(old[0]) ? 1 : 0,
                    PlatformGLIsTexture(old[1]) ? 1 : 0, slot.textures.count);
    });
    EXPECT_NE(out.find("meshes 2 faces 5 textures 3 broken 0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("mesh textures 0 1 2 0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("wall:" + UpsideDown("wall.png", 3, 2) + "\n"), std::string::npos) << out;
    // The BMP's bottom row comes first: magenta, then black. The top row follows: the colour key
    // (255, 0, 128) turned into 0,0,0,0, then cyan.
    EXPECT_NE(out.find("floor: 255,0,255,255 0,0,0,255 0,0,0,0 0,255,255,255\n"), std::string::npos) << out;
    // Both old names must stop being textures once slot 2 is reloaded with a model that has no
    // textures.
    EXPECT_NE(out.find("textures before 1 1\ntextures after 0 0, 0 left\n"), std::string::npos) << out;
}

}  // namespace
