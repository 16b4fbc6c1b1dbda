// The in-memory model shared by the loader, the model store and drawing: one
// mesh of animation frames, each a vertex stream as stored in the file (stream
// markers included) and the triangle list built from it. Meshes in the model
// store keep only the lists: the streams are freed once the lists are built.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>

#include "runtime/values/grow_array.h"

// Colour values from this one up are white; the top three are stream markers.
inline constexpr uint32_t kColourWhiteFrom = 0xFFFFFFFCu;
inline constexpr uint32_t kMarkerTriangles = 0xFFFFFFFFu;
inline constexpr uint32_t kMarkerStrip = 0xFFFFFFFEu;
inline constexpr uint32_t kMarkerFan = 0xFFFFFFFDu;

inline bool IsStreamMarker(uint32_t colour) { return colour >= kMarkerFan; }

// One stream record or triangle corner. Drawing submits these records as
// client-side arrays, so the layout is fixed: 23 four-byte fields, no padding.
struct MeshVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
    float aux1[3];  // written by drawing only
    float aux2[3];  // quantised files: normal table entry 0
    float aux3[3];  // quantised files: normal table entry 0
    uint32_t colour;       // 0x00BBGGRR, from 0xFFFFFFFC up white or a marker
    uint32_t colourIndex;  // into the mesh's colour table
    float red, green, blue, alpha;
};
static_assert(sizeof(MeshVertex) == 92, "drawing strides over 92-byte records");
static_assert(offsetof(MeshVertex, u) == 24 && offsetof(MeshVertex, colour) == 68 &&
              offsetof(MeshVertex, red) == 76);
static_assert(std::is_trivially_copyable_v<MeshVertex>);

struct MeshFrame {
    GrowArray<MeshVertex> stream;                     // one element per file record; empty once finished
    GrowArray<MeshVertex> triangles{8, 8};            // three corners per triangle
    float radius = 0;                                  // bounding sphere
    float centreX = 0, centreY = 0, centreZ = 0;
};

struct MeshObject {
    GrowArray<MeshFrame> frames;
    GrowArray<uint32_t> colourTable;
    int32_t textureA = -1, textureB = -1;  // a scene's textures, 0-based into its slot's list; -1 none
    bool loaded = false;
    bool hasColours = false;
    uint32_t celRamp = 0;  // the GL name of its cel-shading ramp, made on first use
    float celRowStep = 0;  // 1 / the ramp's rows
};

// Frees all frames and the colour table; clears both flags.
inline void MeshClear(MeshObject& mesh) {
    GrowArrayClear(mesh.frames);
    GrowArrayClear(mesh.colourTable);
    mesh.loaded = false;
    mesh.hasColours = false;
}

