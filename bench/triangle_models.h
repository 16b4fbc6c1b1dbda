// Float-format models of separate triangles for the model benchmarks: layers
// of small triangles, one per cell of a square grid, stacked along z, with one
// large triangle last that covers the whole grid at the far end; and the
// memory a loaded mesh holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/gfx3d/mesh_object.h"
#include "tools/mzwmake/mzw_writer.h"

inline constexpr int kLayerSide = 20;  // cells per row and rows per layer

// Triangle i sits in cell (i % 400) of layer i / 400, covering the cell's
// lower-left half with a margin; frame f moves every layer by f / 100 along z.
// A ray along +z through a cell's upper-right corner passes every small
// triangle and hits only the last, large one.
inline MzwModelData LayeredTriangles(int triangles, int frames) {
    MzwModelData model;
    model.version = 2.0;
    model.colours = {0x00FFFFFFu, 0x00336699u};
    const int records = 3 * triangles;
    for (int i = 0; i < records; ++i) {
        model.texCoords.push_back(static_cast<float>(i % 3) / 2.0f);
        model.texCoords.push_back(static_cast<float>(i % 5) / 4.0f);
    }
    constexpr int kCells = kLayerSide * kLayerSide;
    const int layers = (triangles - 1) / kCells + 1;
    for (int f = 0; f < frames; ++f) {
        MzwFrameData frame;
        const float shift = static_cast<float>(f) / 100.0f;
        for (int t = 0; t + 1 < triangles; ++t) {
            const float x = static_cast<float>(t % kCells % kLayerSide);
            const float y = static_cast<float>(t % kCells / kLayerSide);
            const float z = static_cast<float>(t / kCells) + shift;
            const auto normal = static_cast<uint8_t>(t % 162);
            const auto colour = static_cast<uint8_t>(t % 2);
            frame.records.push_back({x + 0.1f, y + 0.1f, z, normal, colour});
            frame.records.push_back({x + 0.9f, y + 0.1f, z, normal, colour});
            frame.records.push_back({x + 0.1f, y + 0.9f, z, normal, colour});
        }
        const float far = static_cast<float>(layers) + shift;
        frame.records.push_back({-1, -1, far, 0, 0});
        frame.records.push_back({3 * kLayerSide, -1, far, 0, 0});
        frame.records.push_back({-1, 3 * kLayerSide, far, 0, 0});
        model.frames.push_back(std::move(frame));
    }
    return model;
}

// Writes the model into the temporary directory; the file stays until the
// returned path is removed.
inline std::filesystem::path WriteBenchModel(const MzwModelData& model, const std::string& name) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() / name;
    const std::vector<uint8_t> bytes = WriteMzwBytes(model);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

template <typename T>
size_t BlockBytes(const GrowArray<T>& array) {
    return static_cast<size_t>(array.capacity) * sizeof(T);
}

// The bytes a mesh's blocks hold (their capacity, not only what is used).
inline size_t MeshBytes(const MeshObject& mesh) {
    size_t bytes = BlockBytes(mesh.frames) + BlockBytes(mesh.colourTable);
    for (const MeshFrame& frame : mesh.frames) bytes += BlockBytes(frame.stream) + BlockBytes(frame.triangles);
    return bytes;
}
