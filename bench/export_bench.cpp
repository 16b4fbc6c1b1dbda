// The converter's export on generated models of 50,000 and 100,000 triangles
// and 10 frames: corners per second (items_per_second), and the time of the
// larger model against the smaller one (a linear export takes twice as long).
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/export_pipeline.h"
#include "tools/mzwmake/mzw_writer.h"

namespace {

constexpr int kFrames = 10;

// A wavy sheet of quads, each as two separate triangles, so that most corners
// are shared by several triangles as in a real mesh.
MzwModelData MakeSheet(int triangles) {
    const int quads = triangles / 2;
    const int columns = 250;
    const int rows = (quads + columns - 1) / columns;
    MzwModelData model;
    model.version = 2.0;
    model.colours = {0x00FFFFFFu};
    std::vector<std::pair<int, int>> corners;  // grid points of every record, frame independent
    for (int q = 0; q < quads; ++q) {
        const int x = q % columns;
        const int y = q / columns;
        for (auto [dx, dy] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 1}}) corners.push_back({x + dx, y + dy});
    }
    for (const auto& [x, y] : corners) {
        model.texCoords.push_back(static_cast<float>(x) / columns);
        model.texCoords.push_back(static_cast<float>(y) / static_cast<float>(rows));
    }
    for (int f = 0; f < kFrames; ++f) {
        MzwFrameData frame;
        for (const auto& [x, y] : corners) {
            const float height = 0.3f * std::sin(0.05f * static_cast<float>(x + y) + 0.6f * static_cast<float>(f));
            frame.records.push_back({0.1f * static_cast<float>(x), height, 0.1f * static_cast<float>(y),
                                     static_cast<uint8_t>((x + y + f) % 162), 0});
        }
        model.frames.push_back(std::move(frame));
    }
    return model;
}

const std::filesystem::path& ModelFile(int triangles) {
    static std::map<int, std::filesystem::path> files;
    auto& path = files[triangles];
    if (path.empty()) {
        path = std::filesystem::temp_directory_path() / ("mz-export-bench-" + std::to_string(triangles) + ".mzw");
        const std::vector<uint8_t> bytes = WriteMzwBytes(MakeSheet(triangles));
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    return path;
}

void BM_Export(benchmark::State& state) {
    const int triangles = static_cast<int>(state.range(0));
    const std::filesystem::path source = ModelFile(triangles);
    const std::filesystem::path target = std::filesystem::temp_directory_path() / "mz-export-bench.mza";
    for (auto _ : state) {
        std::filesystem::remove(target);
        ExportSettings settings;
        settings.source = BasicString(source.c_str());
        settings.target = BasicString(target.c_str());
        settings.shrink = BasicString("shrink");
        settings.frames = kFrames;
        if (RunExport(settings) != ExportResult::Done) state.SkipWithError("export failed");
    }
    state.SetItemsProcessed(state.iterations() * int64_t{triangles} * 3 * kFrames);
    state.counters["output_MB"] = static_cast<double>(std::filesystem::file_size(target)) / 1e6;
    std::filesystem::remove(target);
}

}  // namespace

BENCHMARK(BM_Export)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(2.0);
