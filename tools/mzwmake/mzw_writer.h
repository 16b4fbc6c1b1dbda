// Writing MZW model files, for the mzwmake tool and for test fixtures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One stream record of the float format (version 2.0).
struct MzwFloatRecord {
    float x, y, z;
    uint8_t normalIndex;
    uint8_t colourIndex;
};

// One stream record of the quantised format (versions 1.02 to below 2.0).
struct MzwQuantRecord {
    uint8_t qx, qy, qz;
    uint8_t normalIndex;
    uint8_t colourIndex;
};

struct MzwFrameData {
    std::vector<MzwFloatRecord> records;      // float format
    float offset[3] = {0, 0, 0};              // quantised format: (q - offset) * scale
    float scale[3] = {1, 1, 1};
    std::vector<MzwQuantRecord> quantRecords;  // quantised format
};

struct MzwModelData {
    double version = 2.0;           // 2.0: float records; 1.02 to below 2.0: quantised records
    std::vector<uint32_t> colours;  // 0x00BBGGRR; 0xFFFFFFFF/FE/FD are stream markers
    std::vector<float> texCoords;   // u, v pairs
    std::vector<MzwFrameData> frames;
};

// Versions 2.0 and above store float records; below 2.0 (and NaN) quantised ones.
inline bool MzwUsesFloatRecords(double version) { return version >= 2.0; }

// The file's bytes: the 24-byte header, colours, texture coordinates, frames.
// Writes exactly what it is given, consistent or not: the counts are the sizes of
// the lists (texCoordCount = texCoords.size() / 2, a stray last value is still
// written), and each frame writes only the record list its version selects.
std::vector<uint8_t> WriteMzwBytes(const MzwModelData& model);
// Reads a model description (the mzwmake text format); false with a message
// naming the line on a mistake.
bool ParseMzwDescription(const std::string& text, MzwModelData& model, std::string& error);
// Finds what would make the loader refuse the model: a version outside 1.02 to
// 2.0, an unpaired texture coordinate, no frames or an empty frame 0, a frame
// with more records than texture coordinates, a colour index beyond the colour
// table. True when there is none; otherwise false with the first problem.
bool CheckMzwModel(const MzwModelData& model, std::string& problem);
