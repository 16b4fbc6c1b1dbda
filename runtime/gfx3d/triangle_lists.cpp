/*
 * Turns each frame's vertex stream into a flat list of three corners per triangle, sets the mesh's
 * has-colours flag and, when finishing a load, each frame's bounding sphere. WalkStream runs twice
 * per frame: a counting pass with no output, then a writing pass into storage reserved at exactly
 * that size, so both passes must see the same stream and colour table. Marker records, recognised
 * by their colour-table entry, switch between separate triangles, strips and fans and are never
 * emitted as corners. FinishMeshFrames frees each stream after its list is built and computes the
 * bounds from the lists.
 */
#include "runtime/gfx3d/triangle_lists.h"

#include <cmath>
#include <limits>

namespace {

// Walks one stream. With out null it only counts the triangles, so that the
// list can be allocated once at its exact size; otherwise it writes them.
int64_t WalkStream(const GrowArray<MeshVertex>& stream, const GrowArray<uint32_t>& colourTable,
                   MeshVertex* out) {
    // Every walk starts in separate-triangle mode, whatever the previous frame ended in.
    StreamMode mode = StreamMode::Triangles;
    const MeshVertex* window[3] = {nullptr, nullptr, nullptr};
    int k = 0;
    bool parity = false;
    int64_t triangles = 0;
    for (const MeshVertex& record : stream) {
        // A colour index past the end of the table reads as colour 0 rather than indexing out of
        // range.
        const uint32_t colour =
            record.colourIndex < static_cast<uint32_t>(colourTable.count) ? colourTable[record.colourIndex] : 0;
        // Resetting k drops any half-collected triangle from before the marker.
        if (colour == kMarkerTriangles) {
            mode = StreamMode::Triangles;
            k = 0;
            continue;
        }
        if (colour == kMarkerStrip) {
            mode = StreamMode::Strip;
            k = 0;
            parity = false;
            continue;
        }
        if (colour == kMarkerFan) {
            mode = StreamMode::Fan;
            k = 0;
            continue;
        }
        // The window holds pointers into the stream, so the stream must not change during the
        // walk.
        window[k++] = &record;
        if (k < 3) continue;
        if (out != nullptr) {
            out[3 * triangles] = *window[0];
            out[3 * triangles + 1] = *window[1];
            out[3 * triangles + 2] = *window[2];
        }
        ++triangles;
        switch (mode) {
            case StreamMode::Triangles:
                k = 0;
                break;
            // For records v0 v1 v2 v3 v4: (v0,v1,v2), then window[0]=v2 gives (v2,v1,v3), then
            // window[1]=v3 gives (v2,v3,v4).
            case StreamMode::Strip:  // keeps the corner order alternating, so all face one way
                k = 2;
                window[parity ? 1 : 0] = window[2];
                parity = !parity;
                break;
            // v0 stays in window[0]: v0 v1 v2 v3 gives (v0,v1,v2) then (v0,v2,v3).
            case StreamMode::Fan:
                k = 2;
                window[1] = window[2];
                break;
        }
    }
    return triangles;
}

// Fills one frame's list at its exact size; false (list empty) without memory.
bool BuildFrameTriangles(MeshFrame& frame, const GrowArray<uint32_t>& colourTable) {
    GrowArrayClear(frame.triangles);
    const int64_t corners = 3 * WalkStream(frame.stream, colourTable, nullptr);
    // On failure the list stays empty, as it was cleared above.
    if (!GrowArrayReserve(frame.triangles, corners)) return false;
    WalkStream(frame.stream, colourTable, frame.triangles.data);
    frame.triangles.count = static_cast<int32_t>(corners);
    return true;
}

void SetHasColours(MeshObject& mesh) {
    mesh.hasColours = false;
    for (const uint32_t colour : mesh.colourTable) {
        // The flag is set by any single entry that passes; an empty table leaves it false.
        if (colour != 0x00FFFFFFu && colour < kColourWhiteFrom) mesh.hasColours = true;
    }
}

}  // namespace

bool BuildTriangleLists(MeshObject& mesh) {
    bool built = true;
    // The &= still builds every frame after a failure, as the call is not short-circuited.
    for (MeshFrame& frame : mesh.frames) built &= BuildFrameTriangles(frame, mesh.colourTable);
    SetHasColours(mesh);
    return built;
}

bool FinishMeshFrames(MeshObject& mesh) {
    bool built = true;
    for (MeshFrame& frame : mesh.frames) {
        built &= BuildFrameTriangles(frame, mesh.colourTable);
        // Freed frame by frame, so that a load never holds every stream and
        // every list at once.
        GrowArrayClear(frame.stream);
    }
    SetHasColours(mesh);
    // Bounds come last because they are computed from the lists, not the freed streams.
    ComputeFrameBounds(mesh);
    return built;
}

void ComputeFrameBounds(MeshObject& mesh) {
    for (MeshFrame& frame : mesh.frames) {
        frame.radius = 0;
        frame.centreX = frame.centreY = frame.centreZ = 0;
        const GrowArray<MeshVertex>& corners = frame.triangles;
        if (corners.count == 0) continue;
        double sumX = 0, sumY = 0, sumZ = 0;
        for (const MeshVertex& c : corners) {
            sumX += c.x;
            sumY += c.y;
            sumZ += c.z;
        }
        const float centreX = static_cast<float>(sumX / corners.count);
        const float centreY = static_cast<float>(sumY / corners.count);
        const float centreZ = static_cast<float>(sumZ / corners.count);
        double largest = 0;
        for (const MeshVertex& c : corners) {
            // Distances are taken from the centre after rounding to float, the centre actually
            // stored.
            const double dx = double{c.x} - centreX, dy = double{c.y} - centreY, dz = double{c.z} - centreZ;
            double squared = dx * dx + dy * dy + dz * dz;
            // A frame whose corners all lie this close to the centre gets radius 0.
            if (squared <= 1e-7) squared = 0;
            if (squared > largest) largest = squared;
        }
        // Corners far apart near the float limit give a radius beyond it: infinite.
        const double radius = std::sqrt(largest);
        frame.radius = radius > std::numeric_limits<float>::max() ? std::numeric_limits<float>::infinity()
                                                                  : static_cast<float>(radius);
        frame.centreX = centreX;
        frame.centreY = centreY;
        frame.centreZ = centreZ;
    }
}
