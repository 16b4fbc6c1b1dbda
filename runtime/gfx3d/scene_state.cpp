/*
 * Keeps the scene's camera, projection, six view planes and a stack of model-transform levels in
 * one SceneState, which Scene() creates on first use. Each level holds a base matrix plus extras,
 * a translation, rotations and a scale. These are composed lazily into a cached matrix guarded by
 * the clean flag. SetCamera and SetSceneProjection rebuild the view, cut the stack back to one
 * identity level and derive the planes again. The picking functions carry points between world and
 * window coordinates through projection × view × model.
 */
#include "runtime/gfx3d/scene_state.h"

#include <algorithm>
#include <cmath>

#include "runtime/host/runtime_host.h"

namespace {

constexpr double kDegreesToRadians = M_PI / 180.0;

struct Vector3 {
    double x, y, z;
};

Vector3 Cross(const Vector3& a, const Vector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// False (v untouched) for a vector of no length.
bool Normalise(Vector3& v) {
    const double length = std::sqrt(Dot(v, v));
    // The test !(length > 0) also rejects NaN, and isfinite rejects infinite lengths, so v changes
    // only when it can be made unit length.
    if (!(length > 0) || !std::isfinite(length)) return false;
    v = {v.x / length, v.y / length, v.z / length};
    return true;
}

bool Finite3(float x, float y, float z) { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }

void ResetLevels(SceneState& scene) {
    // assign drops every pushed level and leaves one value-initialised level, whose base and cache
    // are then set to the identity.
    scene.levels.assign(1, TransformLevel{});
    TransformLevel& level = scene.levels[0];
    level.base = level.composed = IdentityMatrix();
    level.clean = true;
}

const Matrix4& Compose(TransformLevel& level) {
    // The cached matrix is reused until a setter clears the clean flag.
    if (level.clean) return level.composed;
    Matrix4 matrix = level.base;
    // The order is base × extras × translation × rotations × scale. A vertex is therefore scaled
    // first, then rotated, then moved.
    for (const Matrix4& extra : level.extras) matrix = MultiplyMatrix(matrix, extra);
    const float* t = level.translation;
    if (t[0] != 0 || t[1] != 0 || t[2] != 0) matrix = MultiplyMatrix(matrix, TranslationMatrix(t[0], t[1], t[2]));
    // Rotations are multiplied from the last added down to the first. The first rotation added
    // sits next to the scale and acts on the vertex first.
    for (int32_t i = level.rotationCount - 1; i >= 0; --i) {
        const Rotation& r = level.rotations[i];
        Vector3 axis{r.x, r.y, r.z};
        // An axis shorter than 0.0001 is skipped rather than normalised, so it adds no rotation.
        if (std::sqrt(Dot(axis, axis)) < 0.0001 || !Normalise(axis)) continue;
        matrix = MultiplyMatrix(matrix, RotationMatrix(r.degrees, static_cast<float>(axis.x),
                                                       static_cast<float>(axis.y), static_cast<float>(axis.z)));
    }
    const float* s = level.scale;
    if (s[0] != 1 || s[1] != 1 || s[2] != 1) matrix = MultiplyMatrix(matrix, ScaleMatrix(s[0], s[1], s[2]));
    level.composed = matrix;
    level.clean = true;
    return level.composed;
}

TransformLevel& CurrentLevel() { return Scene().levels.back(); }

// The current level starts again from the level below.
void Restart(SceneState& scene) {
    // The base becomes the composed level below, or the identity at the bottom level. Only the
    // extras and rotations are cleared here; the translation and scale are left for the caller to
    // overwrite.
    const size_t top = scene.levels.size() - 1;
    const Matrix4 below = top == 0 ? IdentityMatrix() : Compose(scene.levels[top - 1]);
    TransformLevel& level = scene.levels[top];
    level.base = below;
    level.extras.clear();
    level.rotationCount = 0;
    level.clean = false;
}

// Six planes from the rows of projection × view: left, right, bottom, top,
// near, far, each with a unit normal.
void ExtractViewPlanes(SceneState& scene) {
    const Matrix4 m = MultiplyMatrix(scene.projection, scene.view);
    auto row = [&m](int r, int column) { return double{m.m[column * 4 + r]}; };
    for (int plane = 0; plane < 6; ++plane) {
        // Plane k combines row 3 with row k / 2: even k subtracts that row and odd k adds it. Each
        // normal points into the view volume, so points inside give non-negative values.
        const int r = plane / 2;
        const double sign = plane % 2 == 0 ? -1 : 1;
        double p[4];
        for (int column = 0; column < 4; ++column) p[column] = row(3, column) + sign * row(r, column);
        const double length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        for (int k = 0; k < 4; ++k) {
            // Dividing the whole plane by its normal's length makes plane · point a true distance,
            // which SphereInView compares with a radius. A zero-length normal is left unscaled.
            scene.planes[plane][k] = static_cast<float>(length > 0 ? p[k] / length : p[k]);
        }
    }
}

// The camera's view matrix: rows right, true up and back, then the position
// moved to the origin. A camera whose target is its position looks down -z,
// and an up vector along the line of sight is replaced, so that the view is
// never degenerate (a degenerate view would cull every model).
Matrix4 CameraView(const float position[3], const float target[3], const float up[3]) {
    // back points from the target to the camera, so the view looks down -back, which is the GL's
    // -z.
    Vector3 back{double{position[0]} - target[0], double{position[1]} - target[1], double{position[2]} - target[2]};
    if (!Normalise(back)) back = {0, 0, 1};
    Vector3 upward{up[0], up[1], up[2]};
    Vector3 right = Cross(upward, back);
    // right = up × back cannot be normalised when up is zero or parallel to the line of sight. In
    // that case y serves as up, unless the view is within |back.y| ≥ 0.9 of vertical, where -z is
    // used.
    if (!Normalise(right)) {
        upward = std::fabs(back.y) < 0.9 ? Vector3{0, 1, 0} : Vector3{0, 0, -1};
        right = Cross(upward, back);
        Normalise(right);
    }
    Vector3 trueUp = Cross(back, right);
    Normalise(trueUp);
    const Vector3 eye{position[0], position[1], position[2]};
    Matrix4 view = IdentityMatrix();
    const Vector3 rows[3] = {right, trueUp, back};
    for (int r = 0; r < 3; ++r) {
        view.m[r] = static_cast<float>(rows[r].x);
        view.m[4 + r] = static_cast<float>(rows[r].y);
        view.m[8 + r] = static_cast<float>(rows[r].z);
        // Negating each axis row dotted with the eye moves the eye to the origin. For example, an
        // eye at (0, 0, 5) looking at the origin gives back = (0, 0, 1) and m[14] = -5.
        view.m[12 + r] = static_cast<float>(-Dot(rows[r], eye));
    }
    return view;
}

void ApplyCamera(SceneState& scene) {
    scene.view = CameraView(scene.cameraPosition, scene.cameraTarget, scene.cameraUp);
    // Resetting the levels here means any camera change discards pushed transforms and the current
    // model matrix.
    ResetLevels(scene);
    ExtractViewPlanes(scene);
}

void CopyOut(const Matrix4& matrix, BasicArray<double>& out) {
    // out is sized to 16 elements and filled in the matrix's column order.
    ArrayDim(out, 16);
    for (int i = 0; i < 16; ++i) ArrayElement(out, i) = matrix.m[i];
}

}  // namespace

SceneState& Scene() {
    RuntimeHost& host = Host();
    if (host.scene == nullptr) {
        host.scene = new SceneState();
        host.scene->projection = IdentityMatrix();
        // The camera is applied at once, so the view and planes are valid before any SetCamera.
        ApplyCamera(*host.scene);
    }
    return *host.scene;
}

namespace {

// Restarts the current level and stores its translation or its scale.
void RestartWith(float (TransformLevel::*part)[3], float x, float y, float z) {
    SceneState& scene = Scene();
    Restart(scene);
    // part points at the translation or the scale member, so one helper serves both.
    float* values = scene.levels.back().*part;
    values[0] = x;
    values[1] = y;
    values[2] = z;
}

}  // namespace

void SetPosition(float x, float y, float z) { RestartWith(&TransformLevel::translation, x, y, z); }

void SetScale(float x, float y, float z) { RestartWith(&TransformLevel::scale, x, y, z); }

void AddRotation(float degrees, float x, float y, float z) {
    TransformLevel& level = CurrentLevel();
    // Rotations beyond kMaxRotations on one level are dropped.
    if (level.rotationCount >= kMaxRotations) return;
    level.rotations[level.rotationCount++] = Rotation{degrees, x, y, z};
    level.clean = false;
}

void AddModelMatrix(const Matrix4& matrix) {
    TransformLevel& level = CurrentLevel();
    level.extras.push_back(matrix);
    level.clean = false;
}

void PushTransform() {
    SceneState& scene = Scene();
    const Matrix4 base = Compose(scene.levels.back());
    scene.levels.emplace_back();
    TransformLevel& level = scene.levels.back();
    // The new level starts from the composed level below, as both its base and its cache. Its
    // first query therefore needs no composing.
    level.base = level.composed = base;
    level.clean = true;
}

void PopTransform() {
    SceneState& scene = Scene();
    // The bottom level is never removed, so a pop with nothing pushed does nothing.
    if (scene.levels.size() > 1) scene.levels.pop_back();
}

const Matrix4& CurrentModelMatrix() { return Compose(CurrentLevel()); }

Matrix4 CurrentModelView() { return MultiplyMatrix(Scene().view, CurrentModelMatrix()); }

void GetViewMatrix(BasicArray<double>& out) { CopyOut(Scene().view, out); }

void GetModelMatrix(BasicArray<double>& out) { CopyOut(CurrentModelMatrix(), out); }

void SetModelMatrix(const BasicArray<double>& values) {
    // Only a one-dimensional array of exactly 16 values is accepted; anything else leaves the
    // level unchanged.
    if (values.dims != 1 || values.count != 16 || values.data == nullptr) return;
    Matrix4 matrix;
    for (int i = 0; i < 16; ++i) matrix.m[i] = static_cast<float>(values.data[i]);
    // The values become the level's base, so that later rotations and moves
    // compose on top of them.
    TransformLevel& level = CurrentLevel();
    level.base = level.composed = matrix;
    level.extras.clear();
    level.rotationCount = 0;
    level.translation[0] = level.translation[1] = level.translation[2] = 0;
    level.scale[0] = level.scale[1] = level.scale[2] = 1;
    level.clean = true;
}

void SetDebug3D(int32_t on) { Scene().debug3D = on != 0; }

void SetCameraUp(float x, float y, float z) {
    SceneState& scene = Scene();
    scene.cameraUp[0] = x;
    scene.cameraUp[1] = y;
    scene.cameraUp[2] = z;
}

void SetCamera(float x, float y, float z, float targetX, float targetY, float targetZ) {
    // Any non-finite coordinate leaves the whole camera unchanged.
    if (!Finite3(x, y, z) || !Finite3(targetX, targetY, targetZ)) return;
    SceneState& scene = Scene();
    scene.cameraPosition[0] = x;
    scene.cameraPosition[1] = y;
    scene.cameraPosition[2] = z;
    scene.cameraTarget[0] = targetX;
    scene.cameraTarget[1] = targetY;
    scene.cameraTarget[2] = targetZ;
    ApplyCamera(scene);
}

bool SetSceneProjection(float nearPlane, float farPlane, float fov, const int32_t viewport[4], int32_t windowHeight,
                        int32_t orientation) {
    // Equal planes, an empty viewport or non-finite values would give a division by zero or NaN,
    // so they are refused before anything is stored.
    if (!std::isfinite(nearPlane) || !std::isfinite(farPlane) || !std::isfinite(fov) || viewport[2] <= 0 ||
        viewport[3] <= 0 || nearPlane == farPlane) {
        return false;
    }
    // The aspect is the screen's as the program sees it: turned a quarter,
    // the viewport's sides swap.
    const bool turned = orientation == 1 || orientation == 3;
    // For example, an 800 × 600 viewport gives 1.333, or 0.75 when the orientation is 1 or 3.
    const double aspect = turned ? static_cast<double>(viewport[3]) / viewport[2] : static_cast<double>(viewport[2]) / viewport[3];
    Matrix4 projection;
    float tangent;
    if (fov > 0) {
        if (!(nearPlane > 0) || fov >= 180) return false;
        // h is half the height at the near plane. With fov 90 and near 1, h = tan 45° = 1 and w
        // equals the aspect.
        const double h = nearPlane * std::tan(fov * M_PI / 360.0);
        const double w = aspect * h;
        projection = FrustumMatrix(static_cast<float>(-w), static_cast<float>(w), static_cast<float>(-h),
                                   static_cast<float>(h), nearPlane, farPlane);
        // The cone tangent is widened by 5 degrees and capped at 89. For example, fov 60 stores
        // tan 65°.
        tangent = static_cast<float>(std::tan(std::min(double{fov} + 5, 89.0) * kDegreesToRadians));
    } else {
        if (fov <= -180) return false;
        // A negative fov gives an orthographic box 100 times the half-height that the same
        // positive fov gives at the near plane. For example, fov -90 with near 1 gives h = 100.
        const double h = nearPlane * std::tan(-fov * M_PI / 360.0) * 100;
        const double w = aspect * h;
        if (!(std::fabs(h) > 0) || !std::isfinite(w)) return false;
        projection = OrthoMatrix(static_cast<float>(-w), static_cast<float>(w), static_cast<float>(-h),
                                 static_cast<float>(h), nearPlane, farPlane);
        tangent = static_cast<float>(std::tan(89 * kDegreesToRadians));
    }
    if (!MatrixIsFinite(projection)) return false;
    SceneState& scene = Scene();
    // The turn is applied after the projection, so it rotates normalised device coordinates.
    scene.projection = MultiplyMatrix(OrientationMatrix(orientation), projection);
    scene.nearPlane = nearPlane;
    scene.farPlane = farPlane;
    scene.viewConeTangent = tangent;
    for (int i = 0; i < 4; ++i) scene.viewport[i] = viewport[i];
    scene.windowHeight = windowHeight;
    // A new projection also puts the camera at the origin looking down -z, keeping cameraUp.
    // ApplyCamera then cuts the transform stack back to one level.
    scene.cameraPosition[0] = scene.cameraPosition[1] = scene.cameraPosition[2] = 0;
    scene.cameraTarget[0] = scene.cameraTarget[1] = 0;
    scene.cameraTarget[2] = -1;
    ApplyCamera(scene);
    return true;
}

bool SphereInView(const Matrix4& model, const float centre[3], float radius) {
    const SceneState& scene = Scene();
    const float in[4] = {centre[0], centre[1], centre[2], 1};
    float world[4];
    TransformVector(model, in, world);
    // The radius grows with the longest axis of the placement.
    double scale = 0;
    for (int axis = 0; axis < 3; ++axis) {
        const double length = std::sqrt(double{model.m[axis * 4]} * model.m[axis * 4] +
                                        double{model.m[axis * 4 + 1]} * model.m[axis * 4 + 1] +
                                        double{model.m[axis * 4 + 2]} * model.m[axis * 4 + 2]);
        scale = std::max(scale, length);
    }
    const double reach = std::fabs(double{radius}) * scale;
    for (const auto& plane : scene.planes) {
        const double distance = double{plane[0]} * world[0] + double{plane[1]} * world[1] +
                                double{plane[2]} * world[2] + plane[3];
        // The sphere is out only when its centre lies more than reach behind some plane.
        // Non-finite values keep it in view.
        if (std::isfinite(distance) && std::isfinite(reach) && distance < -reach) return false;
    }
    return true;
}

bool WorldToScreen(float x, float y, float z, float& screenX, float& screenY, float& depth) {
    if (!Finite3(x, y, z)) return false;
    const SceneState& scene = Scene();
    const Matrix4 transform = MultiplyMatrix(scene.projection, CurrentModelView());
    const float in[4] = {x, y, z, 1};
    float clip[4];
    TransformVector(transform, in, clip);
    // A w of zero or a non-finite w cannot be divided by, so no screen position is given.
    if (clip[3] == 0 || !std::isfinite(clip[3])) return false;
    const double ndcX = clip[0] / clip[3], ndcY = clip[1] / clip[3], ndcZ = clip[2] / clip[3];
    const double windowX = scene.viewport[0] + (ndcX + 1) / 2 * scene.viewport[2];
    const double windowY = scene.viewport[1] + (ndcY + 1) / 2 * scene.viewport[3];
    if (!std::isfinite(windowX) || !std::isfinite(windowY) || !std::isfinite(ndcZ)) return false;
    screenX = static_cast<float>(windowX);
    // Window y grows upwards while screen y grows downwards. With windowHeight 600, window y 0
    // becomes screen y 599.
    screenY = static_cast<float>(scene.windowHeight - 1 - windowY);
    // The NDC z range of -1 to 1 maps to a depth of 0 to 1.
    depth = static_cast<float>((ndcZ + 1) / 2);
    return true;
}

bool ScreenToWorld(float screenX, float screenY, float depth, float& x, float& y, float& z) {
    if (!Finite3(screenX, screenY, depth)) return false;
    const SceneState& scene = Scene();
    if (scene.viewport[2] <= 0 || scene.viewport[3] <= 0) return false;
    Matrix4 inverse;
    if (!InvertMatrix(MultiplyMatrix(scene.projection, CurrentModelView()), inverse)) return false;
    // Each step undoes WorldToScreen: flip y, map window coordinates and depth to -1 to 1, apply
    // the inverse matrix, then divide by w.
    const double windowY = scene.windowHeight - 1 - double{screenY};
    const float ndc[4] = {static_cast<float>((double{screenX} - scene.viewport[0]) * 2.0 / scene.viewport[2] - 1),
                          static_cast<float>((windowY - scene.viewport[1]) * 2.0 / scene.viewport[3] - 1),
                          static_cast<float>(depth * 2.0 - 1), 1};
    float world[4];
    TransformVector(inverse, ndc, world);
    if (world[3] == 0 || !std::isfinite(world[3])) return false;
    x = world[0] / world[3];
    y = world[1] / world[3];
    z = world[2] / world[3];
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
}
