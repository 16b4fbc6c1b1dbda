// Fuzzes the model store's load of one file: the input is registered as a
// memory block and loaded into a slot, so the float and quantised MZW formats
// and the MZWA text path are all reached. A load either fails with the slot
// left empty or gives a mesh whose tables hold every index its records use
// and whose size the input's bytes account for; the queries and collision
// tests run over whatever it holds.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "runtime/gfx3d/model_collision.h"
#include "runtime/gfx3d/model_store.h"
#include "runtime/host/runtime_host.h"

namespace {

constexpr int32_t kModel = 17;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1u << 20) return 0;
    const RegisteredBlock input(data, size);

    const bool loaded = ModelStoreLoad(input.Name(), kModel);
    const ModelSlot& slot = Models().slots[kModel];
    Check(loaded == slot.loaded, __LINE__);
    Check(loaded ? slot.meshes.count == 1 : slot.meshes.count == 0, __LINE__);

    // Corners are copies of records, and a record starts at most one triangle.
    int64_t corners = 0;
    for (const MeshObject& mesh : slot.meshes) {
        Check(mesh.loaded && mesh.frames.count > 0, __LINE__);
        for (const MeshFrame& frame : mesh.frames) {
            Check(frame.stream.count == 0 && frame.stream.data == nullptr, __LINE__);  // freed after the lists
            corners += frame.triangles.count;
            for (const MeshVertex& vertex : frame.triangles) {
                Check(vertex.colourIndex < static_cast<uint32_t>(mesh.colourTable.count), __LINE__);
            }
            Check(frame.triangles.count % 3 == 0, __LINE__);
        }
    }
    // A binary record takes at least 5 bytes; a text model may repeat its
    // faces over its frames up to a fixed multiple of the numbers it holds.
    Check(corners <= 3 * 16 * (static_cast<int64_t>(size) + 1), __LINE__);

    const int32_t faces = ModelFaceCount(kModel);
    Check(faces == (loaded ? slot.meshes[0].frames[0].triangles.count / 3 : 0), __LINE__);
    BasicArray<double> face;
    const int32_t frames = loaded ? slot.meshes[0].frames.count : 1;
    for (int32_t frame = -1; frame <= frames && frame < 4; ++frame) {
        for (int32_t number : {-1, 0, faces - 1, faces, faces + 1}) {
            ModelGetFace(kModel, frame, number, face);
            Check(face.size1 == 3 && face.size2 == 9, __LINE__);
        }
    }

    // Collision reads the same lists: whatever the model holds, a face it
    // reports is one of frame 0's.
    const bool touched = ModelHitsSphere(kModel, 0, 0, 0, 0, 100) || ModelHitsBox(kModel, 0, 1, 2, 3, 50, 50, 50);
    Check(!touched || ModelLastHitFace() < faces, __LINE__);
    const float distance = ModelRayHit(kModel, 0, 0.5f, 0.25f, -1000, 0.01f, 0.02f, 1);
    Check(std::isfinite(distance) && (distance == 0 || ModelLastHitFace() < faces), __LINE__);

    ModelStoreEmpty(kModel);
    return 0;
}
