// Model files for the model tests: MZW bytes made with the model writer, read
// through a registered memory block (support/memory_block.h) or a file in the
// test's directory.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/gfx3d/mesh_object.h"
#include "support/memory_block.h"
#include "tools/mzwmake/mzw_writer.h"

inline MzwFloatRecord FloatRecord(float x, float y, float z, uint8_t normal = 0, uint8_t colour = 0) {
    return MzwFloatRecord{x, y, z, normal, colour};
}

// A float-format model: one colour per entry of colours, a texture coordinate
// (i / 8, 1 - i / 16) for each record number used, the given frames.
inline MzwModelData FloatModel(std::vector<uint32_t> colours, std::vector<std::vector<MzwFloatRecord>> frames) {
    MzwModelData model;
    model.version = 2.0;
    model.colours = std::move(colours);
    size_t most = 0;
    for (auto& records : frames) {
        most = records.size() > most ? records.size() : most;
        MzwFrameData frame;
        frame.records = std::move(records);
        model.frames.push_back(std::move(frame));
    }
    for (size_t i = 0; i < most; ++i) {
        model.texCoords.push_back(static_cast<float>(i) / 8.0f);
        model.texCoords.push_back(1.0f - static_cast<float>(i) / 16.0f);
    }
    return model;
}

// A small valid model of each binary format: markers, a strip, two frames.
inline MzwModelData SmallFloatModel() {
    return FloatModel({0x000000FFu, 0xFFFFFFFEu, 0x00FFFFFFu},
                      {{FloatRecord(0, 0, 0, 0, 0), FloatRecord(1, 0, 0, 1, 0), FloatRecord(0, 1, 0, 2, 2),
                        FloatRecord(0, 0, 0, 3, 1), FloatRecord(2, 0, 0, 4, 2), FloatRecord(2, 1, 0, 5, 2),
                        FloatRecord(3, 0, 0, 6, 2), FloatRecord(3, 1, 0, 7, 2)},
                       {FloatRecord(0, 0, 1, 0, 0), FloatRecord(1, 0, 1, 1, 0), FloatRecord(0, 1, 1, 2, 2)}});
}

inline MzwModelData SmallQuantModel() {
    MzwModelData model;
    model.version = 1.5;
    model.colours = {0x00FF8000u, 0xFFFFFFFDu};
    model.texCoords = {0.25f, 0.75f, 0.5f, 0.5f, 1.0f, 0.0f, 0.0f, 1.0f, 0.5f, 0.25f};
    for (int f = 0; f < 2; ++f) {
        MzwFrameData frame;
        frame.offset[0] = 128;
        frame.scale[0] = 0.5f;
        frame.scale[2] = 2;
        frame.quantRecords = {{0, 0, 0, 0, 1}, {128, 0, 255, 10, 0}, {0, 10, 0, 20, 0},
                              {10, 10, static_cast<uint8_t>(f), 30, 0}, {20, 0, 0, 200, 0}};
        model.frames.push_back(frame);
    }
    return model;
}

// Overwrites bytes of a file image at a position, for headers no writer makes.
template <typename T>
void Patch(std::vector<uint8_t>& bytes, size_t at, T value) {
    std::memcpy(bytes.data() + at, &value, sizeof value);
}

// Header offsets of the MZW format.
inline constexpr size_t kVersionAt = 4;
inline constexpr size_t kFrameCountAt = 12;
inline constexpr size_t kColourCountAt = 16;
inline constexpr size_t kTexCoordCountAt = 20;
inline constexpr size_t kColoursAt = 24;
