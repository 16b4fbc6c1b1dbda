// Loading large MZW files: the loader alone and the whole store load (with
// triangle lists and bounds), from a registered memory block and from disk,
// next to a plain read of the same bytes. MB/s counts file bytes. The mesh's
// memory is reported against the file size (mesh_bytes_per_file_byte), and
// the rate at which mesh bytes are made (mesh_bytes_per_second): a load makes
// 92-byte records, the stream and then the triangle list (the store keeps
// only the list), so it writes 13 to 40 times the bytes it reads.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/triangle_models.h"
#include "runtime/files/file_source.h"
#include "runtime/files/memory_file.h"
#include "runtime/gfx3d/model_store.h"
#include "runtime/gfx3d/mzw_loader.h"
#include "runtime/gfx3d/triangle_lists.h"
#include "runtime/host/runtime_host.h"
#include "tools/mzwmake/mzw_writer.h"

namespace {

constexpr size_t kTargetBytes = 50u << 20;
constexpr int kFrames = 100;

// Mostly separate triangles with a short strip every 3000 records, like an
// exported mesh: positions on a sheet that moves from frame to frame.
MzwModelData MakeModel(bool quantised) {
    const size_t recordBytes = quantised ? 5 : 14;
    const size_t records = kTargetBytes / kFrames / recordBytes / 3 * 3;
    MzwModelData model;
    model.version = quantised ? 1.5 : 2.0;
    model.colours = {0x00FFFFFFu, 0x00336699u, 0xFFFFFFFEu, 0xFFFFFFFFu};
    for (size_t i = 0; i < records; ++i) {
        model.texCoords.push_back(static_cast<float>(i % 97) / 97.0f);
        model.texCoords.push_back(static_cast<float>(i % 89) / 89.0f);
    }
    for (int f = 0; f < kFrames; ++f) {
        MzwFrameData frame;
        for (int axis = 0; axis < 3; ++axis) {
            frame.offset[axis] = 127.5f;
            frame.scale[axis] = 0.01f * static_cast<float>(axis + 1);
        }
        for (size_t i = 0; i < records; ++i) {
            const uint8_t colour = i % 3000 == 0 ? 2 : i % 3000 == 31 ? 3 : static_cast<uint8_t>(i % 2);
            const auto normal = static_cast<uint8_t>((i * 7 + static_cast<size_t>(f)) % 162);
            if (quantised) {
                frame.quantRecords.push_back({static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8),
                                              static_cast<uint8_t>((i + static_cast<size_t>(f)) % 251), normal,
                                              colour});
            } else {
                const float x = static_cast<float>(i % 1000) * 0.01f;
                const float z = static_cast<float>(i / 1000) * 0.01f;
                frame.records.push_back({x, 0.1f * static_cast<float>((i + static_cast<size_t>(f)) % 17), z,
                                         normal, colour});
            }
        }
        model.frames.push_back(std::move(frame));
    }
    return model;
}

// One test file, kept in memory (registered) and on disk for the whole run.
struct BenchFile {
    std::vector<uint8_t> bytes;
    BasicString memoryName;
    std::string path;

    explicit BenchFile(bool quantised) : bytes(WriteMzwBytes(MakeModel(quantised))) {
        RegisterMemoryBlock(bytes.data(), static_cast<int32_t>(bytes.size()));
        memoryName = MemoryFileName(bytes.data(), static_cast<int32_t>(bytes.size()));
        path = (std::filesystem::temp_directory_path() /
                ("mzbench-" + std::to_string(std::rand()) + (quantised ? "-quant.mzw" : "-float.mzw")))
                   .string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    ~BenchFile() {
        UnregisterMemoryBlock(bytes.data());
        std::filesystem::remove(path);
    }
    BenchFile(const BenchFile&) = delete;
    BenchFile& operator=(const BenchFile&) = delete;
};

const BenchFile& File(bool quantised) {
    static BenchFile floatFile(false);
    static BenchFile quantFile(true);
    return quantised ? quantFile : floatFile;
}

BasicString Source(const BenchFile& file, bool disk) {
    return disk ? BasicString(file.path.c_str()) : file.memoryName;
}

void Report(benchmark::State& state, const BenchFile& file, size_t meshBytes) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.bytes.size()));
    state.counters["file_MB"] = static_cast<double>(file.bytes.size()) / (1 << 20);
    if (meshBytes > 0) {
        state.counters["mesh_MB"] = static_cast<double>(meshBytes) / (1 << 20);
        state.counters["mesh_bytes_per_file_byte"] =
            static_cast<double>(meshBytes) / static_cast<double>(file.bytes.size());
        state.counters["mesh_bytes_per_second"] = benchmark::Counter(
            static_cast<double>(meshBytes) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate,
            benchmark::Counter::kIs1024);
    }
}

// args: quantised (0/1), disk (0/1)
void BM_PlainRead(benchmark::State& state) {
    const BenchFile& file = File(state.range(0) != 0);
    const BasicString source = Source(file, state.range(1) != 0);
    std::vector<uint8_t> buffer(file.bytes.size());
    for (auto _ : state) {
        FileSource in;
        if (!FileSourceOpen(in, source) ||
            FileSourceRead(in, buffer.data(), static_cast<int32_t>(buffer.size())) != in.size) {
            state.SkipWithError("read failed");
        }
        FileSourceClose(in);
        benchmark::DoNotOptimize(buffer.data());
    }
    Report(state, file, 0);
}

void BM_LoadMzwFile(benchmark::State& state) {
    const BenchFile& file = File(state.range(0) != 0);
    const BasicString source = Source(file, state.range(1) != 0);
    MeshObject mesh;
    for (auto _ : state) {
        if (!LoadMzwFile(mesh, source)) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(mesh.frames.data);
    }
    Report(state, file, MeshBytes(mesh));
}

void BM_ModelStoreLoad(benchmark::State& state) {
    const BenchFile& file = File(state.range(0) != 0);
    const BasicString source = Source(file, state.range(1) != 0);
    for (auto _ : state) {
        if (!ModelStoreLoad(source, 0)) state.SkipWithError("load failed");
    }
    const ModelSlot& slot = Models().slots[0];
    Report(state, file, slot.meshes.count > 0 ? MeshBytes(slot.meshes[0]) : 0);
    state.counters["faces"] = ModelFaceCount(0);
    ModelStoreEmpty(0);
}

// The floor under every load: getting the mesh's memory from the system and
// writing it once, block by block as a loaded mesh holds it.
void BM_FreshMeshMemory(benchmark::State& state) {
    const BenchFile& file = File(state.range(0) != 0);
    std::vector<size_t> blocks;
    {
        MeshObject mesh;
        LoadMzwFile(mesh, file.memoryName);
        BuildTriangleLists(mesh);
        for (const MeshFrame& frame : mesh.frames) {
            blocks.push_back(static_cast<size_t>(frame.stream.capacity) * sizeof(MeshVertex));
            blocks.push_back(static_cast<size_t>(frame.triangles.capacity) * sizeof(MeshVertex));
        }
    }
    std::vector<void*> memory(blocks.size(), nullptr);
    size_t total = 0;
    for (auto _ : state) {
        total = 0;
        for (size_t i = 0; i < blocks.size(); ++i) {
            std::free(memory[i]);
            memory[i] = std::malloc(blocks[i]);
            if (memory[i] == nullptr) state.SkipWithError("no memory");
            std::memset(memory[i], static_cast<int>(i), blocks[i]);
            total += blocks[i];
        }
        benchmark::ClobberMemory();
    }
    for (void* block : memory) std::free(block);
    Report(state, file, total);
}

void Formats(benchmark::internal::Benchmark* bench) {
    bench->ArgNames({"quantised", "disk"})->Unit(benchmark::kMillisecond)->UseRealTime();
    for (int quantised : {0, 1}) {
        for (int disk : {0, 1}) bench->Args({quantised, disk});
    }
}

BENCHMARK(BM_PlainRead)->Apply(Formats);
BENCHMARK(BM_FreshMeshMemory)->ArgNames({"quantised"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadMzwFile)->Apply(Formats);
BENCHMARK(BM_ModelStoreLoad)->Apply(Formats);

}  // namespace
