// ModelRayHit on a model of 20,000 separate triangles, the ray crossing all
// 50 layers and hitting only the last triangle at the far end, so that every
// triangle is tested: against a bare ray-triangle loop over a packed array of
// the same triangles' positions (9 floats each). BM_RayHitAgainstPackedLoop
// times both alternately and reports ratio (target: at most 2); placement 1
// turns and scales the model, with the ray placed to match.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "bench/bench_timing.h"
#include "bench/triangle_models.h"
#include "runtime/gfx3d/model_collision.h"
#include "runtime/gfx3d/model_store.h"
#include "runtime/gfx3d/scene_state.h"

namespace {

constexpr int kTriangles = 20000;
constexpr int32_t kModel = 1;

struct Ray {
    float origin[3];
    float direction[3];
};

// In model coordinates: along +z through the upper-right corner of cell
// (10, 10), from in front of the first layer.
constexpr Ray kModelRay{{10.8f, 10.8f, -1}, {0, 0, 1}};

// Loads the model once and places it: 0 as it is, 1 turned and scaled. The
// ray comes back in world coordinates.
Ray PlaceModel(int placement) {
    static bool loaded = false;
    if (!loaded) {
        const std::filesystem::path path = WriteBenchModel(LayeredTriangles(kTriangles, 1), "mz-ray-bench.mzw");
        loaded = ModelStoreLoad(path.string().c_str(), kModel);
        std::filesystem::remove(path);
    }
    SetCamera(0, 0, 0, 0, 0, -1);  // the identity placement
    if (placement == 1) {
        SetPosition(5, -3, 2);
        SetScale(2, 0.5f, 3);
        AddRotation(30, 1, 2, 3);
    }
    const Matrix4& m = CurrentModelMatrix();
    const float origin[4] = {kModelRay.origin[0], kModelRay.origin[1], kModelRay.origin[2], 1};
    const float direction[4] = {kModelRay.direction[0], kModelRay.direction[1], kModelRay.direction[2], 0};
    float o[4], d[4];
    TransformVector(m, origin, o);
    TransformVector(m, direction, d);
    return Ray{{o[0], o[1], o[2]}, {d[0], d[1], d[2]}};
}

// The reference: frame 0's positions packed, and the textbook loop over them.
std::vector<float> PackedTriangles() {
    std::vector<float> packed;
    const MeshFrame& frame = Models().slots[kModel].meshes[0].frames[0];
    for (const MeshVertex& v : frame.triangles) packed.insert(packed.end(), {v.x, v.y, v.z});
    return packed;
}

float NearestPackedHit(const std::vector<float>& packed, const Ray& ray) {
    const float* o = ray.origin;
    const float* d = ray.direction;
    float nearest = INFINITY;
    for (size_t i = 0; i + 9 <= packed.size(); i += 9) {
        const float* p = &packed[i];
        const float e1[3] = {p[3] - p[0], p[4] - p[1], p[5] - p[2]};
        const float e2[3] = {p[6] - p[0], p[7] - p[1], p[8] - p[2]};
        const float h[3] = {d[1] * e2[2] - d[2] * e2[1], d[2] * e2[0] - d[0] * e2[2], d[0] * e2[1] - d[1] * e2[0]};
        const float det = e1[0] * h[0] + e1[1] * h[1] + e1[2] * h[2];
        if (det == 0) continue;
        const float inverse = 1 / det;
        const float s[3] = {o[0] - p[0], o[1] - p[1], o[2] - p[2]};
        const float u = (s[0] * h[0] + s[1] * h[1] + s[2] * h[2]) * inverse;
        if (u < 0 || u > 1) continue;
        const float q[3] = {s[1] * e1[2] - s[2] * e1[1], s[2] * e1[0] - s[0] * e1[2], s[0] * e1[1] - s[1] * e1[0]};
        const float v = (d[0] * q[0] + d[1] * q[1] + d[2] * q[2]) * inverse;
        if (v < 0 || u + v > 1) continue;
        const float t = (e2[0] * q[0] + e2[1] * q[1] + e2[2] * q[2]) * inverse;
        if (t > 0 && t < nearest) nearest = t;
    }
    return nearest;
}

float RayHit(const Ray& ray) {
    return ModelRayHit(kModel, 0, ray.origin[0], ray.origin[1], ray.origin[2], ray.direction[0], ray.direction[1],
                       ray.direction[2]);
}

bool CheckHit(benchmark::State& state, float distance) {
    if (ModelFaceCount(kModel) != kTriangles || !(distance > 0) || ModelLastHitFace() != kTriangles - 1) {
        state.SkipWithError("the ray does not hit the last triangle");
        return false;
    }
    return true;
}

// arg: placement (0 as loaded, 1 turned and scaled)
void BM_ModelRayHit(benchmark::State& state) {
    const Ray ray = PlaceModel(static_cast<int>(state.range(0)));
    if (!CheckHit(state, RayHit(ray))) return;
    for (auto _ : state) benchmark::DoNotOptimize(RayHit(ray));
    state.SetItemsProcessed(state.iterations() * kTriangles);
}

void BM_PackedRayLoop(benchmark::State& state) {
    PlaceModel(0);
    const std::vector<float> packed = PackedTriangles();
    for (auto _ : state) benchmark::DoNotOptimize(NearestPackedHit(packed, kModelRay));
    state.SetItemsProcessed(state.iterations() * kTriangles);
}

// Both in turn, many times; the medians' ratio.
void BM_RayHitAgainstPackedLoop(benchmark::State& state) {
    const Ray ray = PlaceModel(static_cast<int>(state.range(0)));
    if (!CheckHit(state, RayHit(ray))) return;
    const std::vector<float> packed = PackedTriangles();
    std::vector<double> rayTimes, packedTimes;
    for (auto _ : state) {
        const double start = NowMs();
        benchmark::DoNotOptimize(RayHit(ray));
        const double middle = NowMs();
        benchmark::DoNotOptimize(NearestPackedHit(packed, kModelRay));
        const double end = NowMs();
        rayTimes.push_back((middle - start) * 1000);
        packedTimes.push_back((end - middle) * 1000);
    }
    const double rayMedian = Median(rayTimes);
    const double packedMedian = Median(packedTimes);
    state.counters["ray_us"] = rayMedian;
    state.counters["packed_us"] = packedMedian;
    state.counters["ratio"] = rayMedian / packedMedian;
}

BENCHMARK(BM_ModelRayHit)->ArgName("placement")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PackedRayLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RayHitAgainstPackedLoop)->ArgName("placement")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
