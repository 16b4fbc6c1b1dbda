// Drawing a 20,000-triangle model through DrawModel, blended between two
// frames and unblended, against one draw of the same triangles from a static
// vertex buffer, all lit and finished with glFinish, in the same run (targets:
// blended at least 0.6 times the buffer's triangle rate, unblended at least
// 0.85). Needs an X display (scripts/bench runs it under its own Xvfb).
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/triangle_models.h"
#include "bench/window/window_bench.h"
#include "runtime/gfx3d/lights_fog.h"
#include "runtime/gfx3d/model_draw.h"
#include "runtime/gfx3d/model_store.h"
#include "runtime/gfx3d/scene_commands.h"
#include "runtime/gfx3d/scene_state.h"
#include "runtime/host/frame_loop.h"
#include "runtime/platform/gl_render.h"
#include "runtime/platform/gl_render3d.h"
#include "tools/mzwmake/mzw_writer.h"

namespace {

// That gives 20,000 triangles and 60,000 corner records per frame.
constexpr int kGrid = 100;  // 100 x 100 squares of two triangles
constexpr int kFrames = 30;
// Model slot shared by ModelLoad and every draw call below.
constexpr int32_t kModel = 1;

std::string WriteGridModel() {
    MzwModelData model;
    model.version = 2.0;
    // Each corner's colour index, (i + j) % 3, picks one of these three.
    model.colours = {0x3060C0, 0xC06030, 0x30C060};
    // Frame 0 is flat at z = 0 and frame 1 a sine-cosine surface, so blending at 0.5 gives
    // positions that differ from both frames.
    for (int f = 0; f < 2; ++f) {
        MzwFrameData frame;
        auto corner = [&](int i, int j) {
            const float x = static_cast<float>(i) - kGrid / 2.0f, y = static_cast<float>(j) - kGrid / 2.0f;
            const float z = f == 0 ? 0.0f : 3.0f * std::sin(x * 0.2f) * std::cos(y * 0.2f);
            frame.records.push_back(MzwFloatRecord{x, y, z, static_cast<uint8_t>(5 + f), static_cast<uint8_t>((i + j) % 3)});
        };
        for (int j = 0; j < kGrid; ++j) {
            for (int i = 0; i < kGrid; ++i) {
                // Each square becomes two triangles that share the diagonal from (i, j) to (i + 1,
                // j + 1).
                corner(i, j), corner(i + 1, j), corner(i + 1, j + 1);
                corner(i, j), corner(i + 1, j + 1), corner(i, j + 1);
            }
        }
        model.frames.push_back(std::move(frame));
    }
    // One texture coordinate pair per corner record of frame 0; both frames have the same number
    // of records.
    for (size_t i = 0; i < model.frames[0].records.size(); ++i) {
        model.texCoords.push_back(static_cast<float>(i % 7) / 7.0f);
        model.texCoords.push_back(static_cast<float>(i % 5) / 5.0f);
    }
    return WriteBenchModel(model, "model_draw_bench.mzw").string();
}

void Scene() {
    BeginScene3D(1, 1000, 60);
    SetCamera(0, -60, 90, 0, 0, 0);
    SetLight(0, 0xFFFFFF, 0, 0, 0, 0.3f, 0.5f, -1, 180);
}

void Measure() {
    const std::string path = WriteGridModel();
    ModelLoad(path.c_str(), kModel);
    // The file is removed once ModelLoad returns.
    std::filesystem::remove(path);
    // The reference buffer holds the loaded mesh's own first-frame vertices, so it draws the same
    // corners DrawModel does.
    const MeshFrame& frame = Models().slots[kModel].meshes[0].frames[0];
    const int32_t corners = frame.triangles.count;
    const uint32_t buffer =
        PlatformGLMakeVertexBuffer(frame.triangles.data, static_cast<int64_t>(corners) * sizeof(MeshVertex));
    const GLRecordLayout layout{static_cast<int32_t>(sizeof(MeshVertex)), 0, 12, 76, 24, -1};

    std::vector<double> blended, unblended, reference;
    int32_t drawn = 0;
    // The first two rounds warm up and are not recorded, because of round >= 2.
    for (int round = 0; round < kFrames + 2; ++round) {
        // Scene is set again before each draw, so all three start from the same projection, camera
        // and light.
        Scene();
        TimeDraw(blended, round >= 2, [&] { drawn = DrawModelBlend(kModel, 0, 1, 0.5, 0); });
        Scene();
        TimeDraw(unblended, round >= 2, [] { DrawModelFrame(kModel, 0); });
        Scene();
        DrawModelFrame(kModel, 1);  // leaves the model's state (lights, matrices) set
        // Finishing here keeps the untimed frame-1 draw out of the reference timing.
        PlatformGLFinish();
        TimeDraw(reference, round >= 2, [&] { PlatformGLDrawBufferRecords(buffer, corners, layout); });
    }
    PlatformGLDeleteVertexBuffer(buffer);
    const double buffered = Median(reference);
    // A rate is the buffer's time over DrawModel's time: for example, a 2 ms buffer draw against a
    // 3 ms blended draw gives 0.67, which meets 0.6.
    const double blendRate = buffered / Median(blended), plainRate = buffered / Median(unblended);
    std::printf("%d triangles: vertex buffer %.2f ms, DrawModel unblended %.2f ms (%.2f of the rate, target at least "
                "0.85), blended %.2f ms (%.2f, target at least 0.6)\n",
                drawn, buffered, Median(unblended), plainRate, Median(blended), blendRate);
    // drawn must equal corners / 3, the 20,000 triangles, so a blended draw that skipped triangles
    // cannot pass on speed alone.
    const bool met = blendRate >= 0.6 && plainRate >= 0.85 && drawn == corners / 3;
    ReportTarget(met);
}

}  // namespace

int main(int argc, char** argv) { RunWindowBenchmark(argc, argv, 640, 480, Measure); }
