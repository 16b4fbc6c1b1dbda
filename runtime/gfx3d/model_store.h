// The model store: 4096 numbered slots of 3D models that generated code loads,
// builds and queries by number. Free of any drawing resource, so that it works
// without a window; the slots' texture names belong to the 3D renderer.
#pragma once

#include <cstdint>

#include "runtime/gfx3d/mesh_object.h"
#include "runtime/values/basic_array.h"
#include "runtime/values/grow_array.h"
#include "runtime/values/string_value.h"

inline constexpr int32_t kModelCount = 4096;
// Columns of a ModelGetFace row: x, y, z, u, v, colour, nx, ny, nz.
inline constexpr int32_t kFaceColumns = 9;

struct ModelSlot {
    bool loaded = false;  // a load has succeeded
    bool scene = false;   // the meshes came from a scene file
    GrowArray<MeshObject> meshes{1, 1};
    GrowArray<uint32_t> textures{1, 1};  // scene textures by number
};

struct ModelStore {
    ModelSlot slots[kModelCount];
    int32_t building = -1;  // the model ModelBegin started, -1 when none
};

// The store, made on first use; it lives until the process ends.
ModelStore& Models();

// Loads a file (from disk or the data pack) into a slot. When the file cannot
// be found the slot keeps what it held.
void ModelLoad(TextView name, int32_t model);
// Empties the slot, then loads a disk file or MemoryFile into it: true when it
// holds a model with at least one record in frame 0, or for a scene file
// (scene_files.h), whose file names are relative to the folder of givenName,
// the name the program gave (source itself when empty). A failure leaves it
// empty.
bool ModelStoreLoad(TextView source, int32_t model, TextView givenName = "");
// Triangles of frame 0 over all meshes of the slot; 0 for an empty slot.
int32_t ModelFaceCount(int32_t model);
// Sizes corners to 3 x 9 (all zero) and fills row r with corner r of the face:
// x, y, z, u, v, colour value, nx, ny, nz, widened from single precision. A
// slot, frame or face that does not exist leaves the zeros.
void ModelGetFace(int32_t model, int32_t frame, int32_t face, BasicArray<double>& corners);
// The lowest model number not loaded, or -1 when all are.
int32_t ModelFirstFree();
// Empties one slot (out-of-range numbers are ignored); a scene's textures are
// deleted through the window side.
void ModelStoreEmpty(int32_t model);
// Empties every slot.
void ModelStoreClear();

// Building a model from code: ModelBegin empties the slot and starts one mesh
// of one frame with a strip marker; ModelAddVertex appends a vertex (v stored
// negated; colour as in model files, values from 0xFFFFFFFC up are white);
// ModelNewStrip starts a new strip; ModelEnd finishes the model.
void ModelBegin(int32_t model);
void ModelAddVertex(float x, float y, float z, float u, float v, uint32_t colour);
void ModelNewStrip();
void ModelEnd();
