#include "runtime/gfx3d/model_collision.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "runtime/gfx3d/model_store.h"
#include "runtime/gfx3d/scene_state.h"
#include "runtime/gfx3d/triangle_geometry.h"
#include "runtime/host/runtime_host.h"

namespace {

constexpr int32_t kMissColour = 0x00FF00;  // green
constexpr int32_t kHitColour = 0x0000FF;   // red, as 0x00BBGGRR
constexpr float kMissWidth = 1;
constexpr float kHitWidth = 5;
constexpr float kMissSegmentLength = 1000;  // drawn along a ray that hit nothing

// The face the last test reported, numbered across the slot; -1 after none.
int32_t gLastHitFace = -1;

// An affine map: p goes to axes[0] p.x + axes[1] p.y + axes[2] p.z + origin.
struct Placement {
    Vec3 axes[3];
    Vec3 origin;
};

Placement PlacementOf(const Matrix4& m) {
    return {{{m.m[0], m.m[1], m.m[2]}, {m.m[4], m.m[5], m.m[6]}, {m.m[8], m.m[9], m.m[10]}},
            {m.m[12], m.m[13], m.m[14]}};
}

Vec3 Turn(const Placement& p, const Vec3& v) { return p.axes[0] * v.x + p.axes[1] * v.y + p.axes[2] * v.z; }
Vec3 Place(const Placement& p, const Vec3& v) { return Turn(p, v) + p.origin; }

bool Finite(const Placement& p) { return Finite(p.axes[0]) && Finite(p.axes[1]) && Finite(p.axes[2]) && Finite(p.origin); }

// The inverse map; false for a singular placement. The matrix's last row is
// taken as (0, 0, 0, 1), as the placement takes it.
bool Invert(const Matrix4& matrix, Placement& out) {
    Matrix4 affine = matrix;
    affine.m[3] = affine.m[7] = affine.m[11] = 0;
    affine.m[15] = 1;
    Matrix4 inverse;
    if (!InvertMatrix(affine, inverse)) return false;
    out = PlacementOf(inverse);
    return Finite(out);
}

// At least the most the placement stretches a length: the square root of the
// largest row sum of |AᵀA| (which bounds its largest eigenvalue); exact for
// turns and for scales along the model's axes.
float StretchBound(const Placement& p) {
    double largest = 0;
    for (int i = 0; i < 3; ++i) {
        double sum = 0;
        for (int j = 0; j < 3; ++j) sum += std::fabs(double{Dot(p.axes[i], p.axes[j])});
        largest = std::max(largest, sum);
    }
    return static_cast<float>(std::sqrt(largest));
}

// ComputeFrameBounds counts corners this close to the centre as on it, so
// that a frame's radius may fall short of its corners by this much: a model
// smaller than this would otherwise be passed over whole.
constexpr float kBoundsSlack = 3.17e-4f;  // the square root of 1e-7

float BoundingRadius(const MeshFrame& frame) { return std::max(frame.radius, kBoundsSlack); }

Vec3 CornerOf(const MeshVertex& v) { return {v.x, v.y, v.z}; }
Vec3 CentreOf(const MeshFrame& frame) { return {frame.centreX, frame.centreY, frame.centreZ}; }

// The frame of a mesh to test, or null when the mesh has no such frame or no
// triangle in it.
const MeshFrame* FrameOf(const MeshObject& mesh, int32_t frame) {
    if (frame >= mesh.frames.count) return nullptr;
    const MeshFrame& found = mesh.frames[frame];
    return found.triangles.count >= 3 ? &found : nullptr;
}

// The faces a mesh adds to the slot's numbering in that frame (ModelGetFace).
int64_t FacesIn(const MeshObject& mesh, int32_t frame) {
    return frame < mesh.frames.count ? mesh.frames[frame].triangles.count / 3 : 0;
}

int32_t FaceNumber(int64_t face) { return static_cast<int32_t>(std::min<int64_t>(face, INT32_MAX)); }

const ModelSlot* SlotFor(int32_t model, int32_t frame) {
    if (model < 0 || model >= kModelCount || frame < 0) return nullptr;
    return &Models().slots[model];
}

// The first triangle of a slot's frame that a test accepts, numbered across
// the slot; -1 when none. near(frame) says whether its bounding sphere can
// meet the volume at all; touches(first corner) tests one triangle.
template <typename Near, typename Touches>
int64_t FirstHit(const ModelSlot* slot, int32_t frame, Near near, Touches touches) {
    if (slot == nullptr) return -1;
    int64_t base = 0;
    for (const MeshObject& mesh : slot->meshes) {
        const MeshFrame* found = FrameOf(mesh, frame);
        if (found != nullptr && near(*found)) {
            const int64_t triangles = found->triangles.count / 3;
            for (int64_t k = 0; k < triangles; ++k) {
                if (touches(*found, found->triangles.data + 3 * k)) return base + k;
            }
        }
        base += FacesIn(mesh, frame);
    }
    return -1;
}

const CollisionDebugHooks* DebugHooks() {
    return Scene().debug3D ? &Host().windowHooks.collisionDebug : nullptr;
}

bool Report(int64_t face) {
    gLastHitFace = face >= 0 ? FaceNumber(face) : -1;
    return face >= 0;
}

// The box's axes in the world: the placement's axes made unit length and
// square to each other (from x), so that the box turns with the model but
// keeps its shape under scales and shears. World axes when the placement has
// none to give.
void BoxAxes(const Placement& p, Vec3 (&out)[3]) {
    auto unit = [](const Vec3& v, Vec3& into) {
        const double length = std::sqrt(double{Dot(v, v)});
        if (!(length > 0) || !std::isfinite(length)) return false;
        const auto inverse = static_cast<float>(1 / length);
        into = v * inverse;
        return true;
    };
    if (!unit(p.axes[0], out[0]) || !unit(p.axes[1] - out[0] * Dot(p.axes[1], out[0]), out[1])) {
        out[0] = {1, 0, 0};
        out[1] = {0, 1, 0};
    }
    out[2] = Cross(out[0], out[1]);
}

// What the ray test found: the nearest crossing in front and behind.
struct LineHits {
    float ahead = std::numeric_limits<float>::infinity();
    float behind = -std::numeric_limits<float>::infinity();
    int64_t aheadFace = -1;
    int64_t behindFace = -1;
};

// Every triangle of one frame against the line, in the space that corner()
// brings the triangles into; sphereCentre and size are the frame's bounding
// sphere in that space.
template <typename Corner>
void CrossFrame(const MeshFrame& frame, const Vec3& origin, const Vec3& direction, const Vec3& sphereCentre,
                float size, int64_t base, Corner corner, LineHits& hits) {
    // The bounding sphere: the line's distance from its centre is |w x d| / |d|
    // (in double, which no float coordinates overflow).
    const double wx = double{sphereCentre.x} - origin.x, wy = double{sphereCentre.y} - origin.y,
                 wz = double{sphereCentre.z} - origin.z;
    const double dx = direction.x, dy = direction.y, dz = direction.z;
    const double cx = wy * dz - wz * dy, cy = wz * dx - wx * dz, cz = wx * dy - wy * dx;
    if (cx * cx + cy * cy + cz * cz > double{size} * size * (dx * dx + dy * dy + dz * dz)) return;
    const MeshVertex* corners = frame.triangles.data;
    const int64_t triangles = frame.triangles.count / 3;
    for (int64_t k = 0; k < triangles; ++k) {
        const MeshVertex* v = corners + 3 * k;
        const Vec3 a = corner(v[0]), b = corner(v[1]), c = corner(v[2]);
        float t = 0;
        if (!LineCrossesTriangle(origin, direction, a, b, c, t)) continue;
        if (t > 0 ? t >= hits.ahead : t <= hits.behind) continue;
        if (TriangleIsDegenerate(b - a, c - a, size)) continue;
        if (t > 0) {
            hits.ahead = t;
            hits.aheadFace = base + k;
        } else {
            hits.behind = t;
            hits.behindFace = base + k;
        }
    }
}

}  // namespace

bool ModelHitsSphere(int32_t model, int32_t frame, float x, float y, float z, float radius) {
    gLastHitFace = -1;
    const Vec3 centre{x, y, z};
    if (!Finite(centre) || !std::isfinite(radius) || radius < 0) return false;
    const ModelSlot* slot = SlotFor(model, frame);
    const Placement placement = PlacementOf(CurrentModelMatrix());
    const float stretch = StretchBound(placement);
    const float reachSquared = radius * radius;
    // The frame's bounding sphere, placed, encloses all its triangles.
    auto near = [&](const MeshFrame& f) {
        const Vec3 apart = Place(placement, CentreOf(f)) - centre;
        const double reach = double{radius} + double{BoundingRadius(f)} * stretch;
        return !(double{Dot(apart, apart)} > reach * reach);
    };
    auto touches = [&](const MeshFrame& f, const MeshVertex* v) {
        const Vec3 a = Place(placement, CornerOf(v[0])), b = Place(placement, CornerOf(v[1])),
                   c = Place(placement, CornerOf(v[2]));
        // The sphere's box rejects most triangles before the exact test.
        if (std::min({a.x, b.x, c.x}) > x + radius || std::max({a.x, b.x, c.x}) < x - radius ||
            std::min({a.y, b.y, c.y}) > y + radius || std::max({a.y, b.y, c.y}) < y - radius ||
            std::min({a.z, b.z, c.z}) > z + radius || std::max({a.z, b.z, c.z}) < z - radius) {
            return false;
        }
        const bool degenerate = TriangleIsDegenerate(b - a, c - a, BoundingRadius(f) * stretch);
        return TriangleDistanceSquared(centre, a, b, c, degenerate) <= reachSquared;
    };
    const bool hit = Report(FirstHit(Finite(placement) ? slot : nullptr, frame, near, touches));
    if (const CollisionDebugHooks* hooks = DebugHooks(); hooks != nullptr && hooks->sphere != nullptr) {
        const float at[3] = {x, y, z};
        hooks->sphere(at, radius, hit ? kHitColour : kMissColour, hit ? kHitWidth : kMissWidth);
    }
    return hit;
}

bool ModelHitsBox(int32_t model, int32_t frame, float x, float y, float z, float sizeX, float sizeY, float sizeZ) {
    gLastHitFace = -1;
    const Vec3 centre{x, y, z};
    const Vec3 half{sizeX / 2, sizeY / 2, sizeZ / 2};
    if (!Finite(centre) || !Finite(half) || half.x < 0 || half.y < 0 || half.z < 0) return false;
    const ModelSlot* slot = SlotFor(model, frame);
    const Placement placement = PlacementOf(CurrentModelMatrix());
    const bool placed = Finite(placement);
    Vec3 axes[3];
    BoxAxes(placed ? placement : PlacementOf(IdentityMatrix()), axes);
    // Model coordinates straight into the box's: its axes' components of the
    // placed point's offset from the centre.
    Placement toBox{};
    for (int i = 0; i < 3; ++i) toBox.axes[i] = {Dot(axes[0], placement.axes[i]), Dot(axes[1], placement.axes[i]),
                                                 Dot(axes[2], placement.axes[i])};
    const Vec3 offset = placement.origin - centre;
    toBox.origin = {Dot(axes[0], offset), Dot(axes[1], offset), Dot(axes[2], offset)};
    const float stretch = StretchBound(placement);
    // The bounding sphere against the box: the distance from its centre to the box.
    auto near = [&](const MeshFrame& f) {
        const Vec3 c = Place(toBox, CentreOf(f));
        const double dx = std::max(0.0, double{std::fabs(c.x)} - half.x);
        const double dy = std::max(0.0, double{std::fabs(c.y)} - half.y);
        const double dz = std::max(0.0, double{std::fabs(c.z)} - half.z);
        const double size = double{BoundingRadius(f)} * stretch;
        return !(dx * dx + dy * dy + dz * dz > size * size);
    };
    auto touches = [&](const MeshFrame&, const MeshVertex* v) {
        return TriangleTouchesBox(Place(toBox, CornerOf(v[0])), Place(toBox, CornerOf(v[1])),
                                  Place(toBox, CornerOf(v[2])), half);
    };
    const bool hit = Report(FirstHit(placed ? slot : nullptr, frame, near, touches));
    if (const CollisionDebugHooks* hooks = DebugHooks(); hooks != nullptr && hooks->box != nullptr) {
        const float at[3] = {x, y, z};
        const float axisValues[9] = {axes[0].x, axes[0].y, axes[0].z, axes[1].x, axes[1].y,
                                     axes[1].z, axes[2].x, axes[2].y, axes[2].z};
        const float halfSizes[3] = {half.x, half.y, half.z};
        hooks->box(at, axisValues, halfSizes, hit ? kHitColour : kMissColour, hit ? kHitWidth : kMissWidth);
    }
    return hit;
}

float ModelRayHit(int32_t model, int32_t frame, float originX, float originY, float originZ, float directionX,
                  float directionY, float directionZ) {
    gLastHitFace = -1;
    const Vec3 origin{originX, originY, originZ};
    const double length = std::sqrt(double{directionX} * directionX + double{directionY} * directionY +
                                    double{directionZ} * directionZ);
    if (!Finite(origin) || !(length > 0) || !std::isfinite(length)) return 0;
    const Vec3 direction{static_cast<float>(directionX / length), static_cast<float>(directionY / length),
                         static_cast<float>(directionZ / length)};

    LineHits hits;
    const ModelSlot* slot = SlotFor(model, frame);
    const Matrix4& matrix = CurrentModelMatrix();
    const Placement placement = PlacementOf(matrix);
    if (slot != nullptr && Finite(placement)) {
        // An affine map keeps the line's parameter: crossing the model's
        // triangles with the line brought into the model gives world
        // distances. Only a flattening placement has no inverse; its
        // triangles are brought into the world instead.
        Placement inverse{};
        const bool invertible = Invert(matrix, inverse);
        const Vec3 modelOrigin = invertible ? Place(inverse, origin) : origin;
        const Vec3 modelDirection = invertible ? Turn(inverse, direction) : direction;
        const float stretch = StretchBound(placement);
        int64_t base = 0;
        for (const MeshObject& mesh : slot->meshes) {
            if (const MeshFrame* found = FrameOf(mesh, frame)) {
                if (invertible) {
                    CrossFrame(*found, modelOrigin, modelDirection, CentreOf(*found), BoundingRadius(*found), base,
                               [](const MeshVertex& v) { return CornerOf(v); }, hits);
                } else {
                    CrossFrame(*found, origin, direction, Place(placement, CentreOf(*found)),
                               BoundingRadius(*found) * stretch, base,
                               [&placement](const MeshVertex& v) { return Place(placement, CornerOf(v)); }, hits);
                }
            }
            base += FacesIn(mesh, frame);
        }
    }
    float distance = 0;
    if (hits.aheadFace >= 0) {
        distance = hits.ahead;
        Report(hits.aheadFace);
    } else if (hits.behindFace >= 0) {
        distance = hits.behind;
        Report(hits.behindFace);
    }
    if (const CollisionDebugHooks* hooks = DebugHooks(); hooks != nullptr && hooks->segment != nullptr) {
        const bool hit = gLastHitFace >= 0;
        const Vec3 end = origin + direction * (hit ? distance : kMissSegmentLength);
        const float from[3] = {origin.x, origin.y, origin.z};
        const float to[3] = {end.x, end.y, end.z};
        hooks->segment(from, to, hit ? kHitColour : kMissColour, hit ? kHitWidth : kMissWidth);
    }
    return distance;
}

int32_t ModelLastHitFace() { return gLastHitFace < 0 ? 0 : gLastHitFace; }
