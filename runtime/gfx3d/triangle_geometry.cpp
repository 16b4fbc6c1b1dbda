#include "runtime/gfx3d/triangle_geometry.h"

#include <limits>

namespace {

// The point test in double: its region tests subtract products of dot
// products, which single precision loses far from the origin.
struct Point3 {
    double x, y, z;
};

Point3 Widen(const Vec3& v) { return {v.x, v.y, v.z}; }
Point3 Minus(const Point3& a, const Point3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double Dot3(const Point3& a, const Point3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double DistanceSquared(const Point3& a, const Point3& b) { return Dot3(Minus(a, b), Minus(a, b)); }
Point3 Along(const Point3& from, const Point3& direction, double t) {
    return {from.x + direction.x * t, from.y + direction.y * t, from.z + direction.z * t};
}

double SegmentDistanceSquared(const Point3& p, const Point3& a, const Point3& b) {
    const Point3 ab = Minus(b, a);
    const double length = Dot3(ab, ab);
    const double t = length > 0 ? std::clamp(Dot3(Minus(p, a), ab) / length, 0.0, 1.0) : 0.0;
    return DistanceSquared(p, Along(a, ab, t));
}

// The nearest point of a proper triangle: which of its corners, edges or
// face p lies in front of, from the signs of the dot products with the edges.
Point3 NearestOnTriangle(const Point3& p, const Point3& a, const Point3& b, const Point3& c) {
    const Point3 ab = Minus(b, a), ac = Minus(c, a), ap = Minus(p, a);
    const double d1 = Dot3(ab, ap), d2 = Dot3(ac, ap);
    if (d1 <= 0 && d2 <= 0) return a;
    const Point3 bp = Minus(p, b);
    const double d3 = Dot3(ab, bp), d4 = Dot3(ac, bp);
    if (d3 >= 0 && d4 <= d3) return b;
    const double vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return Along(a, ab, d1 / (d1 - d3));
    const Point3 cp = Minus(p, c);
    const double d5 = Dot3(ab, cp), d6 = Dot3(ac, cp);
    if (d6 >= 0 && d5 <= d6) return c;
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return Along(a, ac, d2 / (d2 - d6));
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0) return Along(b, Minus(c, b), (d4 - d3) / ((d4 - d3) + (d5 - d6)));
    const double sum = va + vb + vc;
    return Along(Along(a, ab, vb / sum), ac, vc / sum);
}

// Whether the projections of the corners onto the axis reach the box's
// projection, [-r, r]: some corner is not beyond r and some not below -r. A
// zero axis separates nothing; a NaN projection or radius separates.
bool Overlaps(const Vec3& axis, const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& half) {
    const float pa = Dot(axis, a), pb = Dot(axis, b), pc = Dot(axis, c);
    const float r = half.x * std::fabs(axis.x) + half.y * std::fabs(axis.y) + half.z * std::fabs(axis.z);
    return (pa <= r || pb <= r || pc <= r) && (pa >= -r || pb >= -r || pc >= -r);
}

}  // namespace

float TriangleDistanceSquared(const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c, bool degenerate) {
    if (!Finite(p) || !Finite(a) || !Finite(b) || !Finite(c)) return std::numeric_limits<float>::infinity();
    const Point3 wp = Widen(p), wa = Widen(a), wb = Widen(b), wc = Widen(c);
    double squared = 0;
    if (degenerate) {
        squared = std::min({SegmentDistanceSquared(wp, wa, wb), SegmentDistanceSquared(wp, wb, wc),
                            SegmentDistanceSquared(wp, wc, wa)});
    } else {
        squared = DistanceSquared(wp, NearestOnTriangle(wp, wa, wb, wc));
    }
    return static_cast<float>(squared);
}

bool TriangleTouchesBox(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& half) {
    if (!Finite(a) || !Finite(b) || !Finite(c)) return false;
    // The box's faces first: they reject most triangles far from the box.
    if (!Overlaps({1, 0, 0}, a, b, c, half) || !Overlaps({0, 1, 0}, a, b, c, half) ||
        !Overlaps({0, 0, 1}, a, b, c, half)) {
        return false;
    }
    const Vec3 edges[3] = {b - a, c - b, a - c};
    if (!Overlaps(Cross(edges[0], edges[1]), a, b, c, half)) return false;
    const Vec3 boxAxes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (const Vec3& edge : edges) {
        for (const Vec3& boxAxis : boxAxes) {
            if (!Overlaps(Cross(boxAxis, edge), a, b, c, half)) return false;
        }
    }
    return true;
}
