// The 3D scene as generated code sets it up: the model transform levels, the
// camera, the projection with its viewport, and the view planes that drawing
// culls against. GL-free: the 3D renderer hands the matrices to the GL, and
// collision and picking read them from here.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/gfx3d/scene_math.h"
#include "runtime/values/basic_array.h"

inline constexpr int32_t kMaxRotations = 16;

struct Rotation {
    float degrees;
    float x, y, z;  // as given; normalised when composed
};

// One level of the model transform. The composed matrix is always made anew
// from the base (what SetPosition or SetScale left) and the level's parts,
// never from an earlier composition.
struct TransformLevel {
    Matrix4 base;      // the level below's composed matrix when restarted
    Matrix4 composed;  // valid while clean
    bool clean = false;
    std::vector<Matrix4> extras;  // in the order added
    Rotation rotations[kMaxRotations];
    int32_t rotationCount = 0;
    float translation[3] = {0, 0, 0};
    float scale[3] = {1, 1, 1};
};

struct SceneState {
    std::vector<TransformLevel> levels;  // never empty; the current level is the last

    float cameraPosition[3] = {0, 0, 0};
    float cameraTarget[3] = {0, 0, -1};
    float cameraUp[3] = {0, 1, 0};
    Matrix4 view;  // built by SetCamera

    Matrix4 projection;  // of the last BeginScene3D
    float nearPlane = 1, farPlane = 1000;
    float viewConeTangent = 0;
    int32_t viewport[4] = {0, 0, 0, 0};  // x, y from the bottom of the window, width, height
    int32_t windowHeight = 0;            // of the window or off-screen target drawn into
    float planes[6][4] = {};             // a, b, c, d with unit (a, b, c); inside when a x + b y + c z + d >= 0

    bool debug3D = false;  // lights, collision tests and shaders also show what they do
};

// The scene, made on first use (identity everywhere); it lives until the process ends.
SceneState& Scene();

// Transform levels. SetPosition and SetScale restart the current level from
// the level below (identity on level 0): rotations and extra matrices go, the
// translation or scale given is stored, the other keeps its value.
void SetPosition(float x, float y, float z);
void SetScale(float x, float y, float z);
// Appends to the current level's rotations; a seventeenth and later is ignored.
void AddRotation(float degrees, float x, float y, float z);
// Appends an extra matrix (16 values in column order) to the current level.
void AddModelMatrix(const Matrix4& matrix);
// A new level on top whose base is the current composed matrix; PopTransform
// drops the top level (level 0 stays).
void PushTransform();
void PopTransform();
// The current level's composed matrix (composing it when needed): the model's
// placement in the world.
const Matrix4& CurrentModelMatrix();
// view × model: what the GL's model-view matrix holds while a model is drawn.
Matrix4 CurrentModelView();
// The array becomes 16 doubles in column order.
void GetViewMatrix(BasicArray<double>& out);
void GetModelMatrix(BasicArray<double>& out);
// Only an array of exactly 16 elements in one dimension: the current level's
// composed matrix becomes its values (until the level is restarted or changed).
void SetModelMatrix(const BasicArray<double>& values);

// Non-zero: lights, collision tests and shader messages show what they do.
void SetDebug3D(int32_t on);

// The camera. SetCamera builds the view matrix from position, target and the
// stored up vector, empties the transform levels (level 0 the identity) and
// extracts the view planes.
void SetCameraUp(float x, float y, float z);
void SetCamera(float x, float y, float z, float targetX, float targetY, float targetZ);

// The projection of BeginScene3D for a viewport (x, y from the bottom of a
// window of that height, width, height): a frustum for fov > 0, an
// orthographic box for fov <= 0, turned by the screen's quarter turns. Values
// that make no projection (not finite, near not above 0 for a frustum, a
// field of view of 180 degrees or more, an empty box or viewport) keep the
// previous projection and return false. On success the transform levels are
// emptied and the camera reset to look from the origin down -z with the stored
// up vector.
bool SetSceneProjection(float nearPlane, float farPlane, float fov, const int32_t viewport[4], int32_t windowHeight,
                        int32_t orientation);

// Whether a sphere (centre and radius in model units) placed by the model
// matrix lies at least partly inside the view planes. Planes that are not
// finite cull nothing.
bool SphereInView(const Matrix4& model, const float centre[3], float radius);

// World to window coordinates and back with the current viewport, projection
// and model-view matrix; window y counts from the top (height - 1 - y). False
// when the point has no image (w = 0, a singular matrix, non-finite input).
bool WorldToScreen(float x, float y, float z, float& screenX, float& screenY, float& depth);
bool ScreenToWorld(float screenX, float screenY, float depth, float& x, float& y, float& z);
