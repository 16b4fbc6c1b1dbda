// Fuzzes the MZA text reader: the input is a model text in memory, read
// through its MemoryFile name. Whatever counts it claims, the lists hold no
// more entries than the input has bytes to start them.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "runtime/gfx3d/text_model_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1u << 20) return 0;
    const RegisteredBlock input(data, size);

    TextModel model;
    const bool read = ReadTextModel(model, input.Name());
    // Each entry starts with a token of its own, and each token needs a byte.
    int64_t entries = int64_t{model.coordinates.count} + model.faces.count + model.frames.count;
    for (const TextFace& face : model.faces) {
        Check(face.pointIndices.count == face.coordIndices.count, __LINE__);
        entries += face.pointIndices.count;
    }
    for (const TextFrame& frame : model.frames) entries += frame.points.count;
    Check(entries <= static_cast<int64_t>(size), __LINE__);
    Check(read || entries == 0, __LINE__);

    return 0;
}
