// Exact tests of one triangle against a point, a box and a line, for the
// collision commands (model_collision.h). Single precision, as the models are
// stored; every test treats a NaN coordinate as no contact.
#pragma once

#include <algorithm>
#include <cmath>

struct Vec3 {
    float x, y, z;
};

inline Vec3 operator-(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator+(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator*(const Vec3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
inline Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// A triangle thinner than this part of its model's size (its height over its
// longest edge, against the frame's bounding radius) has no plane to speak
// of: at single precision its normal is rounding noise. Relative, so that a
// model in millimetres or one in kilometres is judged alike.
inline constexpr float kDegenerateThinness = 1e-6f;

// Whether a triangle with edges e1, e2 (from one corner) is degenerate in a
// model of that size: |e1 x e2| is the longest edge times the height.
inline bool TriangleIsDegenerate(const Vec3& e1, const Vec3& e2, float modelSize) {
    // In double: the fourth powers of a model's size overflow single precision early.
    const double ax = e1.x, ay = e1.y, az = e1.z, bx = e2.x, by = e2.y, bz = e2.z;
    const double nx = ay * bz - az * by, ny = az * bx - ax * bz, nz = ax * by - ay * bx;
    const double cx = bx - ax, cy = by - ay, cz = bz - az;
    const double longest = std::max({ax * ax + ay * ay + az * az, bx * bx + by * by + bz * bz, cx * cx + cy * cy + cz * cz});
    const double thin = double{kDegenerateThinness} * modelSize;
    return !(nx * nx + ny * ny + nz * nz > thin * thin * longest);
}

// The squared distance from p to the nearest point of the triangle (a, b, c);
// a degenerate triangle counts as its three edges.
float TriangleDistanceSquared(const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c, bool degenerate);

// Whether the triangle touches the box centred on the origin with these half
// sizes along x, y and z: the 13 separating axes (the box's 3 faces, the
// triangle's plane, the 9 crossings of an edge with a box axis).
bool TriangleTouchesBox(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& half);

// Where the line origin + t × direction crosses the triangle (a, b, c): t,
// or false when it passes beside, runs parallel to the plane, or meets it at
// t = 0. Degeneracy is left to the caller, for the rare crossing
// (TriangleIsDegenerate). Always inline: the ray test runs it over every
// triangle of a model, and a call per triangle costs as much as the test.
[[gnu::always_inline]] inline bool LineCrossesTriangle(const Vec3& origin, const Vec3& direction, const Vec3& a,
                                                     const Vec3& b, const Vec3& c, float& t) {
    const Vec3 e1 = b - a;
    const Vec3 e2 = c - a;
    const Vec3 p = Cross(direction, e2);
    const float det = Dot(e1, p);
    // The barycentric tests compare numerators with det (flipped to be
    // positive), so that only a crossing pays for the division. Written so
    // that NaN fails every test.
    const float sign = det < 0 ? -1.0f : 1.0f;
    const float size = det * sign;
    const Vec3 s = origin - a;
    const float u = Dot(s, p) * sign;
    if (!(u >= 0 && u <= size && size > 0)) return false;
    const Vec3 q = Cross(s, e1);
    const float v = Dot(direction, q) * sign;
    if (!(v >= 0 && u + v <= size)) return false;
    t = Dot(e2, q) / det;
    return t != 0 && std::isfinite(t);
}
