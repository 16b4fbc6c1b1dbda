/*
 * Keeps the numbered model slots and fills them either from a file or from vertex calls made by
 * generated code. Models() makes the store on first use inside the runtime host. Every public call
 * checks the slot number first and, for one out of range, does nothing or returns 0, false or -1.
 * ModelStoreLoad hands scene files to the scene loader and other files to the mzw loader, then
 * finishes the mesh's frames; a failure empties the slot again. Building from code needs the order
 * ModelBegin, then ModelAddVertex and ModelNewStrip calls, then ModelEnd, with the store's
 * building number carrying the open slot between the calls.
 */
#include "runtime/gfx3d/model_store.h"

#include <cstdio>

#include "runtime/files/data_pack.h"
#include "runtime/files/files_state.h"
#include "runtime/gfx2d/image_buffer.h"
#include "runtime/gfx3d/auto_normals.h"
#include "runtime/gfx3d/mzw_loader.h"
#include "runtime/gfx3d/scene_files.h"
#include "runtime/gfx3d/triangle_lists.h"
#include "runtime/host/debug_log.h"
#include "runtime/host/runtime_host.h"

ModelStore& Models() {
    RuntimeHost& host = Host();
    // Made on first call and kept in the host, so code that never touches models allocates no
    // store.
    if (host.models == nullptr) host.models = new ModelStore();
    return *host.models;
}

namespace {

bool ValidModel(int32_t model) { return model >= 0 && model < kModelCount; }

// No range check here: every caller validates the number first.
ModelSlot& Slot(int32_t model) { return Models().slots[model]; }

// The frame that ModelAddVertex and ModelNewStrip append to, or null.
GrowArray<MeshVertex>* BuildingStream() {
    const int32_t model = Models().building;
    // Null when no build is open or ModelBegin's appends failed, so a vertex call outside a
    // Begin/End pair is dropped rather than written anywhere.
    if (!ValidModel(model)) return nullptr;
    ModelSlot& slot = Slot(model);
    if (slot.meshes.count == 0 || slot.meshes[0].frames.count == 0) return nullptr;
    MeshObject& mesh = slot.meshes[0];
    // ModelBegin appends exactly one frame, so for models built here this is frame 0.
    return &mesh.frames[mesh.frames.count - 1].stream;
}

void AppendRecord(const MeshVertex& record) {
    if (GrowArray<MeshVertex>* stream = BuildingStream()) GrowArrayAppend(*stream, record);
}

// A zero record carrying the strip marker colour; marker colours switch the primitive mode in the
// stream, so this record starts a new triangle strip.
MeshVertex StripMarker() {
    MeshVertex marker{};
    SetVertexColour(marker, kMarkerStrip);
    return marker;
}

// Frames that differ from frame 0 in their record count are reported; true when none does.
bool FramesAgree(const MeshObject& mesh) {
    bool agree = true;
    // Frame 0 is the reference; each other frame is compared with it, and every mismatch is
    // logged, not just the first.
    const int32_t first = mesh.frames[0].stream.count;
    for (int32_t i = 1; i < mesh.frames.count; ++i) {
        const int32_t count = mesh.frames[i].stream.count;
        if (count == first) continue;
        char line[160];
        std::snprintf(line, sizeof line, "Frame %d has %d nodes, but must have (like frame 0) %d nodes\n", i, count,
                      first);
        DebugOutput(line);
        agree = false;
    }
    return agree;
}

}  // namespace

void ModelStoreEmpty(int32_t model) {
    if (!ValidModel(model)) return;
    ModelSlot& slot = Slot(model);
    // Scene textures live in the GL: the window side deletes them.
    void (*deleteTextures)(const uint32_t*, int32_t) = Host().windowHooks.deleteModelTextures;
    // When no hook is installed, the names are dropped together with the array below.
    if (slot.textures.count > 0 && deleteTextures != nullptr) deleteTextures(slot.textures.data, slot.textures.count);
    GrowArrayClear(slot.meshes);
    GrowArrayClear(slot.textures);
    // Set again to 1 each, the same values a fresh ModelSlot starts with.
    slot.meshes.growStep = slot.meshes.firstCapacity = 1;
    slot.textures.growStep = slot.textures.firstCapacity = 1;
    slot.loaded = false;
    slot.scene = false;
    // An open build on this slot is cancelled, so later ModelAddVertex calls are dropped instead
    // of writing into the emptied slot.
    if (Models().building == model) Models().building = -1;
}

void ModelStoreClear() {
    for (int32_t model = 0; model < kModelCount; ++model) ModelStoreEmpty(model);
}

void ModelLoad(TextView name, int32_t model) {
    if (!ValidModel(model)) return;
    BasicString found;
    // found becomes the source that ModelStoreLoad opens, while name is passed as givenName, so a
    // scene's relative file names resolve from the folder the program named.
    if (!LoadWholeFile(Files().generalResolver, name, found, true)) return;
    ModelStoreLoad(found, model, name);
}

bool ModelStoreLoad(TextView source, int32_t model, TextView givenName) {
    if (!ValidModel(model)) return false;
    if (IsSceneFile(source)) {  // the scene loader empties the slot itself
        // The colour key comes from the window side when one is installed, else kNoColourKey, so
        // scene loading also works without a window.
        int32_t (*colourKey)() = Host().windowHooks.imageColourKey;
        return LoadSceneFile(source, model, colourKey != nullptr ? colourKey() : kNoColourKey, givenName);
    }
    ModelStoreEmpty(model);

    ModelSlot& slot = Slot(model);
    // The mesh is appended before loading, so the mzw loader fills slot.meshes[0] in place.
    if (!GrowArrayAppend(slot.meshes, MeshObject{})) return false;
    MeshObject& mesh = slot.meshes[0];
    // A file that decodes but has no frames, or an empty frame 0, counts as a failure and leaves
    // the slot empty.
    if (!LoadMzwFile(mesh, source) || mesh.frames.count == 0 || mesh.frames[0].stream.count == 0) {
        ModelStoreEmpty(model);
        return false;
    }
    // Runs only after a good load; its failure is logged as a memory error together with the
    // source name.
    if (!FinishMeshFrames(mesh)) {
        LogLoadFailure("# malloc error\n", source);
        ModelStoreEmpty(model);
        return false;
    }
    slot.loaded = true;
    slot.scene = false;
    return true;
}

int32_t ModelFaceCount(int32_t model) {
    if (!ValidModel(model)) return 0;
    // Each triangle takes three entries in frame 0's list. The sum is kept in 64 bits and clamped:
    // for example, 7,000,000,000 entries give 2,333,333,333 faces, which is reported as INT32_MAX.
    int64_t entries = 0;
    for (const MeshObject& mesh : Slot(model).meshes) {
        if (mesh.frames.count > 0) entries += mesh.frames[0].triangles.count;
    }
    return entries / 3 > INT32_MAX ? INT32_MAX : static_cast<int32_t>(entries / 3);
}

void ModelGetFace(int32_t model, int32_t frame, int32_t face, BasicArray<double>& corners) {
    ArrayDim(corners, 3, kFaceColumns);
    if (!ValidModel(model) || frame < 0 || face < 0) return;
    // Faces are numbered across the meshes in slot order, and base counts the faces of the meshes
    // before the current one. Example: meshes of 4 and 10 faces in this frame put face 6 in the
    // second mesh as its local face 2, which is records 6 to 8.
    int64_t base = 0;
    for (const MeshObject& mesh : Slot(model).meshes) {
        if (mesh.frames.count == 0) continue;
        // A mesh without this frame holds none of its faces.
        const GrowArray<MeshVertex>* list = frame < mesh.frames.count ? &mesh.frames[frame].triangles : nullptr;
        const int64_t count = list != nullptr ? list->count / 3 : 0;
        if (face >= base + count) {
            base += count;
            continue;
        }
        const int64_t first = 3 * (face - base);
        for (int32_t r = 0; r < 3; ++r) {
            const MeshVertex& c = list->data[first + r];
            // The colour column is the packed colour value widened to double, not the separate
            // red, green and blue floats.
            const double row[kFaceColumns] = {c.x, c.y, c.z, c.u, c.v, static_cast<double>(c.colour), c.nx, c.ny, c.nz};
            for (int32_t column = 0; column < kFaceColumns; ++column) ArrayElement(corners, r, column) = row[column];
        }
        return;
    }
}

// Only the loaded flag is consulted, so a slot in mid-build, before ModelEnd sets loaded, counts
// as free.
int32_t ModelFirstFree() {
    for (int32_t model = 0; model < kModelCount; ++model) {
        if (!Slot(model).loaded) return model;
    }
    return -1;
}

void ModelBegin(int32_t model) {
    // Any earlier open build is dropped first, so an invalid number or a failed append leaves no
    // build open and later vertices are ignored.
    Models().building = -1;
    if (!ValidModel(model)) return;
    ModelStoreEmpty(model);
    ModelSlot& slot = Slot(model);
    if (!GrowArrayAppend(slot.meshes, MeshObject{})) return;
    if (!GrowArrayAppend(slot.meshes[0].frames, MeshFrame{})) return;
    Models().building = model;
    // Every built model starts with a strip marker, so the first vertices form a strip without a
    // ModelNewStrip call.
    AppendRecord(StripMarker());
}

void ModelAddVertex(float x, float y, float z, float u, float v, uint32_t colour) {
    MeshVertex vertex{};
    vertex.x = x;
    vertex.y = y;
    vertex.z = z;
    vertex.u = u;
    vertex.v = -v;  // stored as the quantised model files store it
    // A vertex stays a vertex: the three marker values would switch the
    // primitive mode instead, so they are stored as the white they stand for.
    SetVertexColour(vertex, IsStreamMarker(colour) ? kColourWhiteFrom : colour);
    AppendRecord(vertex);
}

void ModelNewStrip() { AppendRecord(StripMarker()); }

void ModelEnd() {
    const int32_t model = Models().building;
    // The build is closed before any check, so ModelEnd ends it even when it then empties the
    // slot.
    Models().building = -1;
    if (!ValidModel(model)) return;
    ModelSlot& slot = Slot(model);
    if (slot.meshes.count == 0 || slot.meshes[0].frames.count == 0 || slot.meshes[0].frames[0].stream.count < 3) {
        ModelStoreEmpty(model);  // too short for a triangle: no half-built model stays behind
        return;
    }
    MeshObject& mesh = slot.meshes[0];
    // loaded is set before the checks below; any check that fails empties the slot, which clears
    // the flag again.
    slot.loaded = true;
    // The colour table is rebuilt with INT32_MAX as the limit, then the frames are finished; the
    // first failing step skips the rest.
    if (!FramesAgree(mesh) || RebuildColourTable(mesh, INT32_MAX) != ColourTableResult::Ok ||
        !FinishMeshFrames(mesh)) {
        ModelStoreEmpty(model);
        return;
    }
    // Normals from the triangles themselves, when the program asked for them.
    ComputeAutoNormals(mesh, AutoNormalMode());
    // Marks the mesh itself as finished, separately from the slot's loaded flag set above.
    mesh.loaded = true;
}
