// The MZA text reader: models stored as MZWA text (what the converter writes)
// read as a plain token stream. Line structure, blank lines and the counts in
// comments carry no meaning; only the order of the numbers does.
#pragma once

#include <cstdint>

#include "runtime/files/file_source.h"
#include "runtime/values/grow_array.h"
#include "runtime/values/string_value.h"

// Room of a token, terminator included: a token keeps at most 1023 characters.
inline constexpr int32_t kTextTokenBytes = 1024;

struct TextCoord {
    float u = 0;
    float v = 0;
};

// One point of a frame. Files below version 1.1 carry no normals: they stay 0.
struct TextPoint {
    float x = 0, y = 0, z = 0;
    float nx = 0, ny = 0, nz = 0;
};

// One face: a colour (the model builder uses the low 8 bits of each) and, per
// corner, a point index and a texture-coordinate index, unchecked.
struct TextFace {
    int32_t red = 0;
    int32_t green = 0;
    int32_t blue = 0;
    // Faces are nearly always triangles: room for 4 corners first, not 512,
    // so that a model of many faces costs a small multiple of its file size.
    GrowArray<int32_t> pointIndices{4, 8};
    GrowArray<int32_t> coordIndices{4, 8};
};

struct TextFrame {
    GrowArray<TextPoint> points;
};

struct TextModel {
    GrowArray<TextCoord> coordinates;
    GrowArray<TextFace> faces;
    GrowArray<TextFrame> frames;
};

// Empties the model, then reads the disk file or MemoryFile of that name.
// False only when it cannot be opened, does not start with the token "MZWA",
// or has a version above 1.1. A file that ends early is no error: its missing
// numbers read as 0. Unlike a plain count loop, a list stops as soon as no
// further token can start, so a count far beyond the file's contents ends
// with the entries the file really holds.
bool ReadTextModel(TextModel& model, TextView name);

// The next token as a number (decimal text, narrowed to a single float); 0 when
// the source ends before a token starts. Blanks, tabs, line ends and '#'
// separate tokens; a '#' also skips the rest of its line (at most 512 bytes of
// it on disk, 511 in memory; a longer comment's remainder reads as tokens).
float ReadToken(FileSource& source);
