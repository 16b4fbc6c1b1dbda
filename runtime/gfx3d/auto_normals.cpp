/*
 * Works out vertex normals from a mesh's triangle corners, frame by frame. FaceNormal gives each
 * triangle an area-weighted normal, and SetNormal scales a sum to unit length or leaves the vertex
 * alone. Smooth mode adds face normals into a hash map keyed by exact corner position, where
 * PositionKey and PositionHash both treat 0 and -0 as one value. The mode is kept in the scene
 * state as 0, 1 or 2.
 */
#include "runtime/gfx3d/auto_normals.h"

#include <cmath>
#include <cstring>
#include <unordered_map>

#include "runtime/gfx3d/scene_state.h"

namespace {

struct Sum {
    double x = 0, y = 0, z = 0;
};

// The cross product of two edges: the normal, as long as twice the area.
Sum FaceNormal(const MeshVertex* corner) {
    // Computed in double. Corners (0,0,0), (1,0,0), (0,1,0) give (0,0,1), whose length 1 is twice
    // the area 0.5; swapping two corners flips it.
    const double ax = double{corner[1].x} - corner[0].x, ay = double{corner[1].y} - corner[0].y,
                 az = double{corner[1].z} - corner[0].z;
    const double bx = double{corner[2].x} - corner[0].x, by = double{corner[2].y} - corner[0].y,
                 bz = double{corner[2].z} - corner[0].z;
    return {ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx};
}

void SetNormal(MeshVertex& v, const Sum& n) {
    const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    // The first test also catches a NaN length, which fails length > 0.
    if (!(length > 0) || !std::isfinite(length)) return;
    v.nx = static_cast<float>(n.x / length);
    v.ny = static_cast<float>(n.y / length);
    v.nz = static_cast<float>(n.z / length);
}

// Positions meet when their coordinates are the same floats (0 and -0 alike).
struct PositionKey {
    float x, y, z;
    bool operator==(const PositionKey& other) const { return x == other.x && y == other.y && z == other.z; }
};
struct PositionHash {
    size_t operator()(const PositionKey& key) const {
        uint32_t bits[3];
        // Adding +0 turns -0 into +0, so keys that compare equal also hash equally.
        const float values[3] = {key.x + 0.0f, key.y + 0.0f, key.z + 0.0f};
        std::memcpy(bits, values, sizeof bits);
        return (bits[0] * 73856093u) ^ (bits[1] * 19349663u) ^ (bits[2] * 83492791u);
    }
};

}  // namespace

// C++ % can be negative: -1 % 3 is -1, plus 3 gives 2, and % 3 keeps 2 (Smooth). A mode of 4 gives
// 1.
void SetAutoNormals(int32_t mode) { Scene().autoNormals = ((mode % 3) + 3) % 3; }

AutoNormals AutoNormalMode() { return static_cast<AutoNormals>(Scene().autoNormals); }

void ComputeAutoNormals(MeshObject& mesh, AutoNormals mode) {
    if (mode == AutoNormals::Keep) return;
    for (MeshFrame& frame : mesh.frames) {
        GrowArray<MeshVertex>& corners = frame.triangles;
        const int32_t triangles = corners.count / 3;
        if (mode == AutoNormals::Flat) {
            for (int32_t t = 0; t < triangles; ++t) {
                const Sum n = FaceNormal(&corners[3 * t]);
                for (int r = 0; r < 3; ++r) SetNormal(corners[3 * t + r], n);
            }
            continue;
        }
        std::unordered_map<PositionKey, Sum, PositionHash> sums;
        for (int32_t t = 0; t < triangles; ++t) {
            const Sum n = FaceNormal(&corners[3 * t]);
            // Only a non-finite normal is skipped here; a zero-area triangle adds zeros.
            if (!std::isfinite(n.x) || !std::isfinite(n.y) || !std::isfinite(n.z)) continue;
            for (int r = 0; r < 3; ++r) {
                const MeshVertex& c = corners[3 * t + r];
                Sum& sum = sums[PositionKey{c.x, c.y, c.z}];
                sum.x += n.x, sum.y += n.y, sum.z += n.z;
            }
        }
        // The sum points along the area-weighted mean, so SetNormal only has to scale it. A
        // position whose normals cancel to zero keeps its old normal.
        for (MeshVertex& c : corners) {
            const auto found = sums.find(PositionKey{c.x, c.y, c.z});
            if (found != sums.end()) SetNormal(c, found->second);
        }
    }
}
