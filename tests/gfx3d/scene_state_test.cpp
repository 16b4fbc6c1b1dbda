// The scene's transforms, camera, projection, view planes and picking,
// worked out by hand from the rules (no window).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "runtime/gfx3d/scene_state.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct Point {
    float x, y, z;
};

Point Apply(const Matrix4& m, Point p) {
    const float in[4] = {p.x, p.y, p.z, 1};
    float out[4];
    TransformVector(m, in, out);
    return {out[0], out[1], out[2]};
}

void ExpectPoint(Point actual, Point expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

// A scene with a 90-degree frustum over a 200 x 100 viewport, near 1, far 100.
void StandardScene() {
    SetCameraUp(0, 1, 0);
    const int32_t viewport[4] = {0, 0, 200, 100};
    ASSERT_TRUE(SetSceneProjection(1, 100, 90, viewport, 100, 0));
}

TEST(SceneTransforms, ComposeTranslationRotationsAndScaleInOrder) {
    StandardScene();
    SetPosition(1, 2, 3);
    SetScale(2, 2, 2);              // keeps the translation
    AddRotation(90, 0, 0, 1);       // applied first of the two
    AddRotation(90, 1, 0, 0);
    // (1, 0, 0) scaled (2, 0, 0), turned about z (0, 2, 0), about x (0, 0, 2), moved (1, 2, 5).
    ExpectPoint(Apply(CurrentModelMatrix(), {1, 0, 0}), {1, 2, 5});
}

TEST(SceneTransforms, LevelsRestartFromTheLevelBelowNotFromTheLastResult) {
    StandardScene();
    SetPosition(1, 0, 0);
    ExpectPoint(Apply(CurrentModelMatrix(), {0, 0, 0}), {1, 0, 0});
    SetPosition(2, 0, 0);
    ExpectPoint(Apply(CurrentModelMatrix(), {0, 0, 0}), {2, 0, 0});
    AddRotation(90, 0, 0, 1);
    SetScale(3, 3, 3);  // restarts: the rotation goes, the translation stays
    ExpectPoint(Apply(CurrentModelMatrix(), {1, 0, 0}), {5, 0, 0});

    PushTransform();
    SetPosition(0, 1, 0);  // on top of level 0's placement: moved 2, scaled 3
    ExpectPoint(Apply(CurrentModelMatrix(), {0, 0, 0}), {2, 3, 0});
    PopTransform();
    PushTransform();
    AddRotation(180, 0, 1, 0);
    ExpectPoint(Apply(CurrentModelMatrix(), {1, 0, 0}), {-1, 0, 0});
    PopTransform();
    PopTransform();  // level 0 stays
    ExpectPoint(Apply(CurrentModelMatrix(), {1, 0, 0}), {5, 0, 0});
}

TEST(SceneTransforms, RotationsAreCappedAndShortAxesSkipped) {
    StandardScene();
    AddRotation(90, 0, 0, 5);       // normalised
    AddRotation(90, 0, 0, 0.00005f);  // too short: skipped
    for (int i = 0; i < 20; ++i) AddRotation(90, 1, 0, 0);  // 14 of these fit
    // The first added turns first: a quarter about z, then 14 quarters (a half turn) about x.
    ExpectPoint(Apply(CurrentModelMatrix(), {1, 0, 0}), {0, -1, 0});
    ExpectPoint(Apply(CurrentModelMatrix(), {0, 1, 0}), {-1, 0, 0});
}

TEST(SceneTransforms, ModelMatrixInAndOut) {
    StandardScene();
    BasicArray<double> values;
    ArrayDim(values, 16);
    const double translate[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1};
    for (int i = 0; i < 16; ++i) ArrayElement(values, i) = translate[i];
    SetModelMatrix(values);
    AddRotation(90, 0, 0, 1);  // composes on top of the values
    ExpectPoint(Apply(CurrentModelMatrix(), {1, 0, 0}), {7, 9, 9});

    BasicArray<double> out;
    GetModelMatrix(out);
    ASSERT_EQ(out.count, 16);
    EXPECT_DOUBLE_EQ(ArrayElement(out, 12), 7);

    BasicArray<double> square;  // 4 x 4 is not a matrix to this command
    ArrayDim(square, 4, 4);
    SetModelMatrix(square);
    ExpectPoint(Apply(CurrentModelMatrix(), {1, 0, 0}), {7, 9, 9});
}

TEST(SceneCamera, ViewMatrixMovesAndTurnsTheWorld) {
    StandardScene();
    struct Case {
        Point position, target, up;
        Point world, eye;
    } cases[] = {
        {{0, 0, 10}, {0, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, -10}},
        {{10, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, -10}},
        {{10, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, 0, -10}},  // +z lies to the left
        {{0, 0, 10}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, -10}},  // up along +x
    };
    for (const Case& c : cases) {
        SetCameraUp(c.up.x, c.up.y, c.up.z);
        SetCamera(c.position.x, c.position.y, c.position.z, c.target.x, c.target.y, c.target.z);
        ExpectPoint(Apply(Scene().view, c.world), c.eye);
    }
    BasicArray<double> out;
    GetViewMatrix(out);
    EXPECT_DOUBLE_EQ(ArrayElement(out, 14), -10);
}

TEST(SceneCamera, SetCameraEmptiesTheTransformLevels) {
    StandardScene();
    PushTransform();
    SetPosition(5, 5, 5);
    SetCamera(0, 0, 10, 0, 0, 0);
    EXPECT_EQ(Scene().levels.size(), 1u);
    ExpectPoint(Apply(CurrentModelMatrix(), {1, 2, 3}), {1, 2, 3});
}

TEST(SceneCamera, DegenerateCamerasStillSeeWhatIsInFront) {
    StandardScene();
    struct Case {
        Point position, target, up;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}, {0, 1, 0}},    // target = position: looks down -z
        {{0, 10, 0}, {0, 0, 0}, {0, 1, 0}},   // up along the line of sight
        {{0, 0, 10}, {0, 0, 0}, {0, 0, 0}},   // no up vector
    };
    for (const Case& c : cases) {
        SetCameraUp(c.up.x, c.up.y, c.up.z);
        SetCamera(c.position.x, c.position.y, c.position.z, c.target.x, c.target.y, c.target.z);
        EXPECT_TRUE(MatrixIsFinite(Scene().view));
        for (const auto& plane : Scene().planes) {
            for (float value : plane) EXPECT_TRUE(std::isfinite(value));
        }
        // A point 5 units along the line of sight is in view.
        float ahead[3] = {c.position.x, c.position.y, c.position.z - 5};
        if (c.position.y != 0) ahead[1] = c.position.y - 5, ahead[2] = 0;
        EXPECT_TRUE(SphereInView(IdentityMatrix(), ahead, 0.5f));
    }
    SetCameraUp(0, 1, 0);
}

TEST(SceneProjection, FrustumAndOrthographicFromTheSignOfTheFieldOfView) {
    StandardScene();
    const Matrix4& p = Scene().projection;
    // h = near * tan(45 degrees) = 1, half width = aspect 2 * h.
    EXPECT_FLOAT_EQ(p.m[0], 0.5f);
    EXPECT_FLOAT_EQ(p.m[5], 1.0f);
    EXPECT_FLOAT_EQ(p.m[10], -101.0f / 99.0f);
    EXPECT_FLOAT_EQ(p.m[14], -200.0f / 99.0f);
    EXPECT_FLOAT_EQ(p.m[11], -1.0f);
    EXPECT_NEAR(Scene().viewConeTangent, std::tan(89 * M_PI / 180), 1e-4);

    const int32_t viewport[4] = {0, 0, 200, 100};
    ASSERT_TRUE(SetSceneProjection(1, 100, -90, viewport, 100, 0));
    // h = 1 * tan(45 degrees) * 100 = 100, half width 200.
    EXPECT_FLOAT_EQ(p.m[0], 2.0f / 400.0f);
    EXPECT_FLOAT_EQ(p.m[5], 2.0f / 200.0f);
    EXPECT_FLOAT_EQ(p.m[11], 0.0f);

    ASSERT_TRUE(SetSceneProjection(1, 100, 30, viewport, 100, 0));
    EXPECT_NEAR(Scene().viewConeTangent, std::tan(35 * M_PI / 180), 1e-6);
}

TEST(SceneProjection, InvalidValuesKeepThePreviousProjection) {
    StandardScene();
    const Matrix4 before = Scene().projection;
    const int32_t viewport[4] = {0, 0, 200, 100};
    const int32_t empty[4] = {0, 0, 0, 100};
    struct Case {
        float nearPlane, farPlane, fov;
        const int32_t* viewport;
    } cases[] = {
        {kNaN, 100, 90, viewport}, {1, kNaN, 90, viewport}, {1, 100, kNaN, viewport},
        {0, 100, 90, viewport},    {-1, 100, 90, viewport}, {5, 5, 90, viewport},
        {1, 100, 180, viewport},   {1, 100, 0, viewport},   {0, 100, -45, viewport},
        {1, 100, 90, empty},       {1, std::numeric_limits<float>::infinity(), 90, viewport},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(SetSceneProjection(c.nearPlane, c.farPlane, c.fov, c.viewport, 100, 0))
            << c.nearPlane << " " << c.farPlane << " " << c.fov;
        for (int i = 0; i < 16; ++i) EXPECT_EQ(Scene().projection.m[i], before.m[i]);
    }
}

TEST(SceneViewPlanes, SpheresInsideAndOutsideTheFrustum) {
    // A square 90-degree frustum: at depth 10 the view reaches 10 to each side.
    SetCameraUp(0, 1, 0);
    const int32_t viewport[4] = {0, 0, 100, 100};
    ASSERT_TRUE(SetSceneProjection(1, 100, 90, viewport, 100, 0));
    struct Case {
        Point centre;
        float radius;
        bool visible;
    } cases[] = {
        {{0, 0, -10}, 1, true},      {{0, 0, 10}, 1, false},     {{0, 0, 10}, 11, true},
        {{0, 0, -200}, 1, false},    {{-15, 0, -10}, 1, false},  {{-15, 0, -10}, 6, true},
        {{0, 12, -10}, 1, false},    {{0, 0, -0.5f}, 0.2f, false}, {{0, 0, -101}, 2, true},
    };
    for (const Case& c : cases) {
        const float centre[3] = {c.centre.x, c.centre.y, c.centre.z};
        EXPECT_EQ(SphereInView(IdentityMatrix(), centre, c.radius), c.visible)
            << c.centre.x << " " << c.centre.y << " " << c.centre.z << " r " << c.radius;
    }
    // The model's placement moves and scales the sphere.
    const float origin[3] = {0, 0, 0};
    EXPECT_FALSE(SphereInView(IdentityMatrix(), origin, 0.5f));
    EXPECT_TRUE(SphereInView(TranslationMatrix(0, 0, -10), origin, 0.5f));
    EXPECT_FALSE(SphereInView(TranslationMatrix(-15, 0, -10), origin, 1));
    EXPECT_TRUE(SphereInView(MultiplyMatrix(TranslationMatrix(-15, 0, -10), ScaleMatrix(6, 6, 6)), origin, 1));
    // The camera turned away from the sphere.
    SetCamera(0, 0, 0, 0, 0, 1);
    const float front[3] = {0, 0, -10};
    EXPECT_FALSE(SphereInView(IdentityMatrix(), front, 1));
}

TEST(ScenePicking, WorldToScreenAndBack) {
    StandardScene();
    struct Case {
        Point world;
        float screenX, screenY, depth;
    } cases[] = {
        // x: 0 + (ndc + 1) / 2 * 200; window y = (ndc + 1) / 2 * 100, screen y = 99 - window y.
        {{0, 0, -10}, 100, 49, static_cast<float>((810.0 / 99.0 / 10.0 + 1) / 2)},
        {{10, 0, -10}, 150, 49, static_cast<float>((810.0 / 99.0 / 10.0 + 1) / 2)},
        {{0, 5, -10}, 100, 24, static_cast<float>((810.0 / 99.0 / 10.0 + 1) / 2)},
        {{0, 0, -1}, 100, 49, 0},
        {{0, 0, -100}, 100, 49, 1},
    };
    for (const Case& c : cases) {
        float sx = 0, sy = 0, depth = 0;
        ASSERT_TRUE(WorldToScreen(c.world.x, c.world.y, c.world.z, sx, sy, depth));
        EXPECT_NEAR(sx, c.screenX, 1e-3f);
        EXPECT_NEAR(sy, c.screenY, 1e-3f);
        EXPECT_NEAR(depth, c.depth, 1e-5f);
        float x = 0, y = 0, z = 0;
        ASSERT_TRUE(ScreenToWorld(sx, sy, depth, x, y, z));
        ExpectPoint({x / c.world.z, y / c.world.z, z / c.world.z},
                    {c.world.x / c.world.z, c.world.y / c.world.z, 1});
    }
    // The camera's eye point has no image; non-finite input neither.
    float sx = 0, sy = 0, depth = 0;
    EXPECT_FALSE(WorldToScreen(0, 0, 0, sx, sy, depth));
    EXPECT_FALSE(WorldToScreen(kNaN, 0, -10, sx, sy, depth));
    float x = 0, y = 0, z = 0;
    EXPECT_FALSE(ScreenToWorld(kNaN, 0, 0.5f, x, y, z));
    // The model-view matrix places the point: moved 10 to the right.
    SetPosition(10, 0, 0);
    ASSERT_TRUE(WorldToScreen(0, 0, -10, sx, sy, depth));
    EXPECT_NEAR(sx, 150, 1e-3f);
}

TEST(ScenePicking, ScreenOrientationTurnsTheImage) {
    SetCameraUp(0, 1, 0);
    const int32_t viewport[4] = {0, 0, 100, 100};
    ASSERT_TRUE(SetSceneProjection(1, 100, 90, viewport, 100, 2));  // half turn: x' = -x, y' = -y
    float sx = 0, sy = 0, depth = 0;
    ASSERT_TRUE(WorldToScreen(5, 5, -10, sx, sy, depth));
    EXPECT_NEAR(sx, 25, 1e-3f);  // left of centre instead of right
    EXPECT_NEAR(sy, 74, 1e-3f);  // below instead of above
}

}  // namespace
