// 3D drawing as the user sees it: a program in a forked child draws one frame
// of models; the test reads pixels back from the X server and compares them
// with what the drawing rules give. The camera sits at (0, 0, 10) looking at
// the origin with a 90-degree field of view over the 160 x 120 window, so a
// point (X, Y, 0) lands on pixel (80 + 6 X, 60 - 6 Y).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "gfx2d/display/frame_fixture.h"
#include "gfx3d/model_fixture.h"
#include "runtime/files/data_pack.h"
#include "runtime/gfx2d/bitmap_fonts.h"
#include "runtime/gfx2d/image_buffer.h"
#include "runtime/gfx2d/image_files.h"
#include "runtime/gfx2d/primitives.h"
#include "runtime/gfx2d/sprite_files.h"
#include "runtime/gfx3d/debug_draw.h"
#include "runtime/gfx3d/lights_fog.h"
#include "runtime/gfx3d/model_collision.h"
#include "runtime/gfx3d/model_draw.h"
#include "runtime/gfx3d/model_store.h"
#include "runtime/gfx3d/scene_commands.h"
#include "runtime/gfx3d/scene_state.h"
#include "tools/mzpack/pack_writer.h"

namespace {

constexpr uint8_t kFacingCamera = 5;  // normal (0, 0, 1)

// Pixel of the point (X, Y, 0).
int PixelX(double x) { return static_cast<int>(std::lround(80 + 6 * x)); }
int PixelY(double y) { return static_cast<int>(std::lround(60 - 6 * y)); }

// Two separate triangles covering x0..x1 by y0..y1 at z, anticlockwise as seen
// from +z unless asked otherwise.
std::vector<MzwFloatRecord> Quad(float x0, float x1, float y0, float y1, float z, uint8_t colour,
                                 bool clockwise = false) {
    std::vector<MzwFloatRecord> records = {
        FloatRecord(x0, y0, z, kFacingCamera, colour), FloatRecord(x1, y0, z, kFacingCamera, colour),
        FloatRecord(x1, y1, z, kFacingCamera, colour), FloatRecord(x0, y0, z, kFacingCamera, colour),
        FloatRecord(x1, y1, z, kFacingCamera, colour), FloatRecord(x0, y1, z, kFacingCamera, colour)};
    if (clockwise) {
        std::swap(records[1], records[2]);
        std::swap(records[4], records[5]);
    }
    return records;
}

std::vector<MzwFloatRecord> Join(std::vector<MzwFloatRecord> a, const std::vector<MzwFloatRecord>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<uint8_t> ModelBytes(MzwModelData model) {
    // Texture coordinates spanning the quad: (0, 0), (1, 0), (1, 1) and (0, 1) at its corners.
    static const float kCorners[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
    size_t most = 0;
    for (const MzwFrameData& frame : model.frames) most = std::max(most, frame.records.size());
    model.texCoords.clear();
    for (size_t i = 0; i < most; ++i) {
        model.texCoords.push_back(kCorners[i % 6][0]);
        model.texCoords.push_back(kCorners[i % 6][1]);
    }
    return WriteMzwBytes(model);
}

void WriteModel(const std::string& name, MzwModelData model) {
    const std::vector<uint8_t> bytes = ModelBytes(std::move(model));
    std::ofstream(gDirectory + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void LoadModel(const char* name, int32_t slot) { ModelLoad((gDirectory + "/" + name).c_str(), slot); }

void StandardScene() {
    BeginScene3D(1, 100, 90);
    SetCamera(0, 0, 10, 0, 0, 0);
}

uint32_t PixelAt(const std::vector<uint32_t>& shown, int x, int y) { return shown[static_cast<size_t>(y * kWidth + x)]; }

// Within tolerance levels per channel; the note says which case it is.
void ExpectColour(const std::vector<uint32_t>& shown, int x, int y, uint32_t expected, int tolerance = 2,
                  const std::string& note = "") {
    const uint32_t actual = PixelAt(shown, x, y);
    for (int shift : {0, 8, 16}) {
        const int a = static_cast<int>(actual >> shift & 0xFF), b = static_cast<int>(expected >> shift & 0xFF);
        EXPECT_LE(std::abs(a - b), tolerance) << note << " at (" << x << ", " << y << "): shown " << std::hex
                                              << actual << ", expected " << expected;
    }
}

class Draw3DTest : public FrameTest {};

TEST_F(Draw3DTest, FramesAreChosenAndBlendedAsTheRulesSay) {
    // Frames 0, 1, 2: a red square 2 wide at x = 0, 4 and 8.
    WriteModel("walk.mzw", FloatModel({0x0000FF}, {Quad(-1, 1, -1, 1, 0, 0), Quad(3, 5, -1, 1, 0, 0),
                                                   Quad(7, 9, -1, 1, 0, 0)}));
    // Frame 0 one square at x = 0; frame 1 two squares at x = 4 and 8.
    WriteModel("grow.mzw", FloatModel({0x0000FF}, {Quad(-1, 1, -1, 1, 0, 0),
                                                   Join(Quad(3, 5, -1, 1, 0, 0), Quad(7, 9, -1, 1, 0, 0))}));
    const auto shown = Render([] {
        LoadModel("walk.mzw", 1);
        LoadModel("grow.mzw", 2);
        StandardScene();
        int32_t drawn[7];
        const double rows[7] = {8, 5, 2, -1, -4, -7, -9.5};
        auto row = [&](int i) { SetPosition(0, static_cast<float>(rows[i]), 0); };
        row(0), drawn[0] = DrawModelBlend(1, 0, 1, 0.5, 0);                   // half way from 0 to 1: x = 2
        row(1), drawn[1] = DrawModelBlend(1, 0, 2, 0.25, 1);                  // K = 0.5: x = 2
        row(2), drawn[2] = DrawModelBlend(1, 2, 0, 0.5, 1);                   // K = 1, weight 0: frame 1
        row(3), drawn[3] = DrawModelFrame(1, 9);                              // beyond the last: frame 2
        row(4), drawn[4] = DrawModelBlend(1, 0, 2, 1.75, 1);                  // as 0.75: K = 1.5, x = 6
        row(5), drawn[5] = DrawModelBlend(1, 0, 1, std::nan(""), 0);          // no time: frame 0
        row(6), drawn[6] = DrawModelBlend(2, 0, 1, 0.5, 0);                   // unlike frames: the fuller one
        std::printf("triangles %d %d %d %d %d %d %d\n", drawn[0], drawn[1], drawn[2], drawn[3], drawn[4], drawn[5],
                    drawn[6]);
    });
    ASSERT_FALSE(shown.empty());
    EXPECT_NE(output_.find("triangles 2 2 2 2 2 2 4\n"), std::string::npos) << output_;
    const double rows[7] = {8, 5, 2, -1, -4, -7, -9.5};
    const std::vector<double> lit[7] = {{2}, {2}, {4}, {8}, {6}, {0}, {4, 8}};
    for (int i = 0; i < 7; ++i) {
        for (double x : {0.0, 2.0, 4.0, 6.0, 8.0}) {
            bool red = false;
            for (double at : lit[i]) red = red || at == x;
            ExpectColour(shown, PixelX(x), PixelY(rows[i]), red ? 0xFF0000 : 0, 2,
                         "row " + std::to_string(i) + " x " + std::to_string(x));
        }
    }
}

TEST_F(Draw3DTest, LightsShineAlongTheirDirectionFromTheirPlace) {
    WriteModel("grey.mzw", FloatModel({0x808080}, {Quad(-1, 1, -1, 1, 0, 0)}));
    WriteModel("white.mzw", FloatModel({0xFFFFFF, 0xFFFFFFFC}, {Quad(-1, 1, -1, 1, 0, 1)}));
    const auto shown = Render([] {
        LoadModel("grey.mzw", 1);
        LoadModel("white.mzw", 2);
        StandardScene();
        auto at = [](float x, float y) { SetPosition(x, y, 0); };
        at(-8, 7), DrawModelFrame(1, 0);                                      // no light: its own colour
        SetLight(0, 0xFFFFFF, 0, 0, 0, 0, 0, -1, 180);                        // towards the quad's face
        at(-4, 7), DrawModelFrame(1, 0);
        SetLight(0, 0xFFFFFF, 0, 0, 0, 0, 0, 1, 180);                         // from behind it
        at(0, 7), DrawModelFrame(1, 0);
        SetLight(0, 0x0000FF, 0, 0, 0, 0, 0, -1, 180);                        // a red light
        at(4, 7), DrawModelFrame(2, 0);
        SetLight(0, 0xFFFFFF, -8, 2, 5, 0, 0, 0, 120);                        // a point light 5 before the quad
        at(-8, 2), DrawModelFrame(1, 0);
        SetLight(0, 0xFFFFFF, -4, 2, 5, 0, 0, -1, 5);                         // a narrow spot: the corners lie outside
        at(-4, 2), DrawModelFrame(1, 0);
        SetLight(0, 0xFFFFFF, 0, 2, 5, 0, 0, -1, 30);                         // a wide spot
        at(0, 2), DrawModelFrame(1, 0);
        SetLight(0, 0xFFFFFF, 0, 0, 0, 0, 0, 0, 0);                           // off
        at(4, 2), DrawModelFrame(1, 0);
        // The light stays where it was put when the camera moves.
        SetLight(1, 0xFFFFFF, 0, 0, 0, 0, 0, -1, 180);
        SetCamera(0, 0, 10, 0, 0, 0);
        at(-8, -4), DrawModelFrame(1, 0);
    });
    ASSERT_FALSE(shown.empty());
    // Lit: the global ambient 0.2 times the material's 0.2, plus the light's
    // colour times the vertex colour times the cosine of the angle.
    const double grey = 128.0 / 255.0;
    auto level = [](double value) { return static_cast<uint32_t>(std::lround(std::min(value, 1.0) * 255)); };
    auto shade = [&](double v) { const uint32_t c = level(v); return c << 16 | c << 8 | c; };
    const double pointCosine = 5 / std::sqrt(27.0);  // at every corner
    struct Case {
        float x, y;
        uint32_t colour;
    } cases[] = {
        {-8, 7, shade(grey)},
        {-4, 7, shade(0.04 + grey)},
        {0, 7, shade(0.04)},
        {4, 7, level(1.04) << 16 | level(0.04) << 8 | level(0.04)},
        {-8, 2, shade(0.04 + grey * pointCosine)},
        {-4, 2, shade(0.04)},
        {0, 2, shade(0.04 + grey * pointCosine)},
        {4, 2, shade(grey)},
        {-8, -4, shade(0.04 + grey)},
    };
    for (const Case& c : cases) ExpectColour(shown, PixelX(c.x), PixelY(c.y), c.colour);
}

TEST_F(Draw3DTest, LinearAndExponentialFogByDistance) {
    WriteModel("red.mzw", FloatModel({0x0000FF}, {Quad(-1, 1, -1, 1, 0, 0)}));
    WriteModel("green.mzw", FloatModel({0x00FF00}, {Quad(-1, 1, -1, 1, 0, 0)}));
    const auto shown = Render([] {
        LoadModel("red.mzw", 1);
        LoadModel("green.mzw", 2);
        StandardScene();
        auto at = [](float x, float y) { SetPosition(x, y, 0); };
        SetFog(0xFF0000, 0, 0, 20);  // blue, linear from 0 to 20: half at 10
        at(-8, 5), DrawModelFrame(1, 0);
        SetFog(0xFF0000, 1, 0.1f, 0);  // exponential: e^-1 of the quad's colour
        at(-4, 5), DrawModelFrame(1, 0);
        SetFog(0xFF0000, 0, 0, 0);  // the scene's near and far: (100 - 10) / 99
        at(0, 5), DrawModelFrame(1, 0);
        SetFog(0x0000FF, 0, 0, 20);  // red fog
        at(4, 5), DrawModelFrame(2, 0);
        SetFog(-1, 0, 0, 0);  // off
        at(8, 5), DrawModelFrame(1, 0);
    });
    ASSERT_FALSE(shown.empty());
    auto mix = [](double f, uint32_t near, uint32_t fog) {
        uint32_t out = 0;
        for (int shift : {0, 8, 16}) {
            const double value = f * (near >> shift & 0xFF) + (1 - f) * (fog >> shift & 0xFF);
            out |= static_cast<uint32_t>(std::lround(value)) << shift;
        }
        return out;
    };
    ExpectColour(shown, PixelX(-8), PixelY(5), mix(0.5, 0xFF0000, 0x0000FF));
    ExpectColour(shown, PixelX(-4), PixelY(5), mix(std::exp(-1.0), 0xFF0000, 0x0000FF));
    ExpectColour(shown, PixelX(0), PixelY(5), mix(90.0 / 99.0, 0xFF0000, 0x0000FF));
    ExpectColour(shown, PixelX(4), PixelY(5), mix(0.5, 0x00FF00, 0xFF0000));
    ExpectColour(shown, PixelX(8), PixelY(5), 0xFF0000);
}

TEST_F(Draw3DTest, CullingRemovesTheBackFacesOfTheChosenWinding) {
    WriteModel("front.mzw", FloatModel({0x00FF00}, {Quad(-1, 1, -1, 1, 0, 0)}));
    WriteModel("back.mzw", FloatModel({0x00FF00}, {Quad(-1, 1, -1, 1, 0, 0, true)}));
    const auto shown = Render([] {
        LoadModel("front.mzw", 1);
        LoadModel("back.mzw", 2);
        StandardScene();  // anticlockwise faces are the front
        auto at = [](float x, float y) { SetPosition(x, y, 0); };
        at(-8, 5), DrawModelFrame(1, 0);
        at(-4, 5), DrawModelFrame(2, 0);
        SetCulling(0);
        at(0, 5), DrawModelFrame(2, 0);
        SetCulling(7);  // clockwise faces are the front
        at(4, 5), DrawModelFrame(2, 0);
        at(8, 5), DrawModelFrame(1, 0);
        SetCulling(-1);
        at(-8, 0), DrawModelFrame(1, 0);
    });
    ASSERT_FALSE(shown.empty());
    const struct {
        float x, y;
        bool shown;
    } cases[] = {{-8, 5, true}, {-4, 5, false}, {0, 5, true}, {4, 5, true}, {8, 5, false}, {-8, 0, true}};
    for (const auto& c : cases) ExpectColour(shown, PixelX(c.x), PixelY(c.y), c.shown ? 0x00FF00 : 0);
}

TEST_F(Draw3DTest, TexturesOnEitherUnitAndWhiteWithoutColours) {
    // A 16 x 16 image: left half red, right half blue.
    ImageBuffer image;
    ASSERT_TRUE(SizeImageBuffer(image, 16, 16));
    for (int i = 0; i < 16 * 16; ++i) {
        uint8_t* p = image.pixels + 4 * i;
        const bool left = i % 16 < 8;
        p[0] = left ? 255 : 0, p[1] = 0, p[2] = left ? 0 : 255, p[3] = 255;
    }
    ASSERT_TRUE(EncodeImageFile((gDirectory + "/halves.png").c_str(), image));
    // Colour 0xFFFFFFFC is white: the mesh has no colours of its own.
    WriteModel("plain.mzw", FloatModel({0xFFFFFFFC}, {Quad(-2, 2, -1, 1, 0, 0)}));
    const auto shown = Render([] {
        SpriteLoad((gDirectory + "/halves.png").c_str(), 5);
        LoadModel("plain.mzw", 1);
        DrawFilledRect(0, 0, 4, 4, 0x00FF00);  // the last 2D colour is green
        StandardScene();
        auto at = [](float x, float y) { SetPosition(x, y, 0); };
        SetTextures3D(5, -1);
        at(-6, 5), DrawModelFrame(1, 0);
        SetTextures3D(-1, 5);  // the second unit alone
        at(0, 5), DrawModelFrame(1, 0);
        SetTextures3D(-1, -1);
        at(6, 5), DrawModelFrame(1, 0);
        ResetTextures3D();
    });
    ASSERT_FALSE(shown.empty());
    for (float x : {-6.0f, 0.0f}) {
        ExpectColour(shown, PixelX(x - 1), PixelY(5), 0xFF0000);
        ExpectColour(shown, PixelX(x + 1), PixelY(5), 0x0000FF);
    }
    ExpectColour(shown, PixelX(6 - 1), PixelY(5), 0xFFFFFF);
    ExpectColour(shown, PixelX(6 + 1), PixelY(5), 0xFFFFFF);
    ExpectColour(shown, 1, 1, 0x00FF00);
}

TEST_F(Draw3DTest, ModelsOutOfViewAreSkippedAndADegenerateCameraStillSees) {
    WriteModel("red.mzw", FloatModel({0x0000FF}, {Quad(-1, 1, -1, 1, 0, 0)}));
    const auto shown = Render([] {
        LoadModel("red.mzw", 1);
        StandardScene();
        const int32_t inView = DrawModelFrame(1, 0);
        SetPosition(0, 0, 20);  // behind the camera
        const int32_t behind = DrawModelFrame(1, 0);
        SetPosition(40, 0, 0);  // far to the right
        const int32_t aside = DrawModelFrame(1, 0);
        SetCamera(0, 0, 10, 0, 0, 10);  // looking at itself: down -z
        SetPosition(-6, 0, 0);
        const int32_t degenerate = DrawModelFrame(1, 0);
        const int32_t empty = DrawModelFrame(7, 0);
        std::printf("triangles %d %d %d %d %d\n", inView, behind, aside, degenerate, empty);
    });
    ASSERT_FALSE(shown.empty());
    EXPECT_NE(output_.find("triangles 2 0 0 2 0\n"), std::string::npos) << output_;
    ExpectColour(shown, PixelX(0), PixelY(0), 0xFF0000);
    ExpectColour(shown, PixelX(-6), PixelY(0), 0xFF0000);
}

TEST_F(Draw3DTest, DepthIsClearedBetweenFramesAndOnRequestAnd2DDrawsOnTop) {
    WriteModel("red.mzw", FloatModel({0x0000FF}, {Quad(-1, 1, -1, 1, 5, 0)}));    // near the camera
    WriteModel("green.mzw", FloatModel({0x00FF00}, {Quad(-3, 3, -3, 3, 0, 0)}));  // behind it, larger
    const auto shown = Render([] {
        LoadModel("red.mzw", 1);
        LoadModel("green.mzw", 2);
        StandardScene();
        SetPosition(-6, 0, 0);
        DrawModelFrame(1, 0);  // writes depth in the next frame's place too
        PresentFrame();
        StandardScene();
        SetPosition(-6, 0, 0);
        DrawModelFrame(2, 0);  // the last frame's depth is gone: shown
        SetPosition(6, 0, 0);
        DrawModelFrame(1, 0);
        ClearDepth();
        DrawModelFrame(2, 0);  // over the red square, its depth cleared
        DrawFilledRect(2, 2, 10, 6, 0xFF0000);  // 2D on top, where it belongs
        SetPosition(0, -6, 0);
        DrawModelFrame(2, 0);
        PrintText("A", 150, 100, 0);
    });
    ASSERT_FALSE(shown.empty());
    ExpectColour(shown, PixelX(-6), PixelY(0), 0x00FF00);
    ExpectColour(shown, PixelX(6), PixelY(0), 0x00FF00);
    ExpectColour(shown, 2, 2, 0x0000FF, 0);
    ExpectColour(shown, 11, 7, 0x0000FF, 0);
    ExpectColour(shown, 12, 8, 0, 0);
    ExpectColour(shown, PixelX(0), PixelY(-6), 0x00FF00);
}

TEST_F(Draw3DTest, APackedSceneDrawsEachMeshWithItsOwnTexture) {
    auto png = [](uint8_t red, uint8_t green, uint8_t blue) {
        ImageBuffer image;
        EXPECT_TRUE(SizeImageBuffer(image, 4, 4));
        for (int i = 0; i < 16; ++i) {
            uint8_t* p = image.pixels + 4 * i;
            p[0] = red, p[1] = green, p[2] = blue, p[3] = 255;
        }
        const std::string path = gDirectory + "/texture.png";
        EXPECT_TRUE(EncodeImageFile(path.c_str(), image));
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    };
    const std::string scene =
        ";MZS\n[textures]\ncount=2\n1=red.png\n2=blue.png\n"
        "[objects]\ncount=3\n1=left.mzw\n1ta=1\n1tb=9\n2=right.mzw\n2ta=2\n2tb=9\n3=low.mzw\n3ta=9\n";
    std::vector<uint8_t> pack;
    std::string error;
    ASSERT_TRUE(BuildPack({{"scene.mzs", {scene.begin(), scene.end()}},
                           {"red.png", png(255, 0, 0)},
                           {"blue.png", png(0, 0, 255)},
                           {"left.mzw", ModelBytes(FloatModel({0xFFFFFFFC}, {Quad(-5, -3, -1, 1, 0, 0)}))},
                           {"right.mzw", ModelBytes(FloatModel({0xFFFFFFFC}, {Quad(3, 5, -1, 1, 0, 0)}))},
                           {"low.mzw", ModelBytes(FloatModel({0xFFFFFFFC}, {Quad(-1, 1, -6, -4, 0, 0)}))}},
                          PackLayout{}, pack, error))
        << error;
    std::ofstream(gDirectory + "/scene.pak", std::ios::binary)
        .write(reinterpret_cast<const char*>(pack.data()), static_cast<std::streamsize>(pack.size()));
    const auto shown = Render([] {
        const std::string packFile = gDirectory + "/scene.pak";
        SetDataPack(packFile.c_str(), packFile.c_str());
        ModelLoad("scene.mzs", 4);
        StandardScene();
        SetTextures3D(-1, -1);
        std::printf("triangles %d\n", DrawModelFrame(4, 0));
    });
    ASSERT_FALSE(shown.empty());
    EXPECT_NE(output_.find("triangles 6\n"), std::string::npos) << output_;
    ExpectColour(shown, PixelX(-4), PixelY(0), 0xFF0000);
    ExpectColour(shown, PixelX(4), PixelY(0), 0x0000FF);
    // Texture A 9 is none; texture B, not given, reads 0: the first texture, on the second unit.
    ExpectColour(shown, PixelX(0), PixelY(-5), 0xFF0000);
}

TEST_F(Draw3DTest, CelShadingLooksLightAndColourUpInTheRamp) {
    WriteModel("red.mzw", FloatModel({0x0000FF}, {Quad(-1, 1, -1, 1, 0, 0)}));
    const auto shown = Render([] {
        LoadModel("red.mzw", 1);
        StandardScene();
        auto at = [](float x, float y) { SetPosition(x, y, 0); };
        SetLight(-1, 0xFFFFFF, -8, 5, 10, 0, 0, 0, 1);  // mode 1: a light in front of the quad
        at(-8, 5), DrawModelFrame(1, 0);
        SetLight(-1, 0xFFFFFF, -4, 5, -10, 0, 0, 0, 1);  // behind it: the darkest shade
        at(-4, 5), DrawModelFrame(1, 0);
        SetLight(-2, 0x00FFFF, 0, 0, 1, 0, 0, 0, 1);  // mode 2: from +z, in yellow light
        at(0, 5), DrawModelFrame(1, 0);
        SetLight(-3, 0xFFFFFF, 0, 0, 0, 0, 0, 0, 1);  // mode 3: from the camera
        at(4, 5), DrawModelFrame(1, 0);
        // Negative ids also set light id & 7 (7, 6 and 5 here): off again, all.
        for (int32_t id : {-1, -2, -3}) SetLight(id, 0xFFFFFF, 0, 0, 0, 0, 0, 0, 0);
        at(8, 5), DrawModelFrame(1, 0);
    });
    ASSERT_FALSE(shown.empty());
    ExpectColour(shown, PixelX(-8), PixelY(5), 0xFF0000);
    ExpectColour(shown, PixelX(-4), PixelY(5), 100u << 16);
    ExpectColour(shown, PixelX(0), PixelY(5), 0xFF0000);
    ExpectColour(shown, PixelX(4), PixelY(5), 0xFF0000);
    ExpectColour(shown, PixelX(8), PixelY(5), 0xFF0000);
}

TEST_F(Draw3DTest, SphereMappingTexturesFromNormalsAndDebugMarkersShowLights) {
    // Green in the middle half of the image, red around it.
    ImageBuffer image;
    ASSERT_TRUE(SizeImageBuffer(image, 16, 16));
    for (int i = 0; i < 16 * 16; ++i) {
        const bool middle = i % 16 >= 4 && i % 16 < 12 && i / 16 >= 4 && i / 16 < 12;
        image.pixels[4 * i + (middle ? 1 : 0)] = 255;
        image.pixels[4 * i + 3] = 255;
    }
    ASSERT_TRUE(EncodeImageFile((gDirectory + "/framed.png").c_str(), image));
    WriteModel("white.mzw", FloatModel({0x00FFFFFF}, {Quad(-1, 1, -1, 1, 0, 0)}));
    const auto shown = Render([] {
        SpriteLoad((gDirectory + "/framed.png").c_str(), 5);
        LoadModel("white.mzw", 1);
        StandardScene();
        SetTextures3D(5, -1);
        SetPosition(-6, 5, 0);
        DrawModelFrame(1, 0);  // its own coordinates: red in the corners
        SetSphereMapping(1);
        SetPosition(0, 5, 0);
        DrawModelFrame(1, 0);
        SetSphereMapping(0);
        SetTextures3D(-1, -1);
        SetDebug3D(1);
        SetLight(0, 0xFFFFFF, 6, 5, 0, 0, 0, 0, 120);  // a point light: a marker where it is
        SetLight(1, 0xFFFFFF, 0, -5, 0, 0, 0, 0, 180);  // directional: no place, no marker
        SetDebug3D(0);
    });
    ASSERT_FALSE(shown.empty());
    ExpectColour(shown, PixelX(-6.8), PixelY(5.8), 0xFF0000, 8);
    ExpectColour(shown, PixelX(-6), PixelY(5), 0x00FF00, 8);
    // Sphere-mapped, a normal facing the viewer gives coordinates near the
    // image's middle at every corner: (0.37, 0.62) at the top-left one.
    ExpectColour(shown, PixelX(-0.8), PixelY(5.8), 0x00FF00, 8);
    ExpectColour(shown, PixelX(0.8), PixelY(4.2), 0x00FF00, 8);
    ExpectColour(shown, PixelX(6), PixelY(5), 0xFFC880);  // 0x80C8FF as 0x00BBGGRR
    ExpectColour(shown, PixelX(0), PixelY(-5), 0);
}

// Some pixel within one of (x, y) has the colour.
bool Near(const std::vector<uint32_t>& shown, int x, int y, uint32_t colour) {
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            if (PixelAt(shown, x + dx, y + dy) == colour) return true;
        }
    }
    return false;
}

TEST_F(Draw3DTest, CollisionTestsDrawWhatTheyTestWithTheDebugFlag) {
    WriteModel("blue.mzw", FloatModel({0xFF0000}, {Quad(-1, 1, -1, 1, 0, 0)}));
    const auto shown = Render([] {
        LoadModel("blue.mzw", 1);
        StandardScene();
        SetDebug3D(1);
        // The circle about z of a sphere of radius 3 at the origin passes (3, 0): a hit, red and 5 wide.
        const bool hit = ModelHitsSphere(1, 0, 0, 0, 0, 3);
        // One of radius 2 at (-8, 5) passes (-6, 5): a miss, green.
        const bool miss = ModelHitsSphere(1, 0, -8, 5, 0, 2);
        // A ray along -x at y = -5 misses: its first 1000 units drawn in green.
        const float distance = ModelRayHit(1, 0, 8, -5, 0, -1, 0, 0);
        SetDebug3D(0);
        ModelHitsSphere(1, 0, 8, 5, 0, 2);  // without the flag nothing is drawn
        std::printf("tests %d %d %g\n", hit, miss, distance);
    });
    ASSERT_FALSE(shown.empty());
    EXPECT_NE(output_.find("tests 1 0 0\n"), std::string::npos) << output_;
    // Five wide about x = 98.0: the pixels from 96 to 99 at least.
    for (int dx = -2; dx <= 1; ++dx) ExpectColour(shown, PixelX(3) + dx, PixelY(0), 0xFF0000, 0);
    EXPECT_TRUE(Near(shown, PixelX(-6), PixelY(5), 0x00FF00));
    EXPECT_TRUE(Near(shown, PixelX(4), PixelY(-5), 0x00FF00));
    EXPECT_FALSE(Near(shown, PixelX(10), PixelY(5), 0x00FF00));
}

TEST_F(Draw3DTest, AxesPointRightUpAndOut) {
    const auto shown = Render([] {
        StandardScene();
        SetPosition(-10, -5, 0);
        DrawAxes(0, 0, 0);
    });
    ASSERT_FALSE(shown.empty());
    // x axis red from (-10, -5) to (10, -5); y axis green up to (-10, 15), out of view.
    const uint32_t onX = PixelAt(shown, PixelX(0), PixelY(-5));
    const uint32_t onY = PixelAt(shown, PixelX(-10), PixelY(0));
    EXPECT_GT(onX >> 16 & 0xFF, 100u) << std::hex << onX;
    EXPECT_LT(onX >> 8 & 0xFF, 40u) << std::hex << onX;
    EXPECT_GT(onY >> 8 & 0xFF, 100u) << std::hex << onY;
    EXPECT_LT(onY >> 16 & 0xFF, 40u) << std::hex << onY;
}

}  // namespace
