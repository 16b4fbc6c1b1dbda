// The memory a model slot holds after ModelLoad, against the file's size
// (slot_bytes_per_file_byte): every block the slot's GrowArrays hold, counted
// as capacity times element size. A float-format model of separate triangles
// (about 20,000), of one frame and of ten; the target is at most 7.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench/triangle_models.h"
#include "runtime/gfx3d/model_store.h"

namespace {

constexpr int kTriangles = 20000;

size_t SlotBytes(const ModelSlot& slot) {
    size_t bytes = BlockBytes(slot.meshes) + BlockBytes(slot.textures);
    for (const MeshObject& mesh : slot.meshes) bytes += MeshBytes(mesh);
    return bytes;
}

// arg: frames
void BM_ModelLoadMemory(benchmark::State& state) {
    const int frames = static_cast<int>(state.range(0));
    const std::filesystem::path path =
        WriteBenchModel(LayeredTriangles(kTriangles, frames), "mz-memory-bench-" + std::to_string(frames) + ".mzw");
    const BasicString name(path.string().c_str());
    for (auto _ : state) ModelLoad(name, 0);
    const double fileBytes = static_cast<double>(std::filesystem::file_size(path));
    const double slotBytes = static_cast<double>(SlotBytes(Models().slots[0]));
    if (ModelFaceCount(0) != kTriangles) state.SkipWithError("load failed");
    state.counters["file_MB"] = fileBytes / (1 << 20);
    state.counters["slot_MB"] = slotBytes / (1 << 20);
    state.counters["slot_bytes_per_file_byte"] = slotBytes / fileBytes;
    ModelStoreEmpty(0);
    std::filesystem::remove(path);
}

BENCHMARK(BM_ModelLoadMemory)->ArgName("frames")->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
