// Spheres, boxes and rays against models placed in the world: a quad, a cube,
// a slot of two meshes, models in millimetres and kilometres, and placements
// that move, turn, scale and shear.
#include "runtime/gfx3d/model_collision.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "gfx3d/model_fixture.h"
#include "runtime/gfx3d/model_store.h"
#include "runtime/gfx3d/mzw_loader.h"
#include "runtime/gfx3d/scene_state.h"
#include "runtime/gfx3d/triangle_lists.h"
#include "runtime/host/runtime_host.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

using Triangle = std::array<float, 9>;

// A one-frame model of separate triangles, every coordinate times scale.
MzwModelData TrianglesModel(const std::vector<Triangle>& triangles, float scale = 1) {
    std::vector<MzwFloatRecord> records;
    for (const Triangle& t : triangles) {
        for (int corner = 0; corner < 3; ++corner) {
            records.push_back(FloatRecord(t[3 * corner] * scale, t[3 * corner + 1] * scale, t[3 * corner + 2] * scale));
        }
    }
    return FloatModel({0x00FFFFFFu}, {records});
}

// The unit square in z = 0: face 0 below its diagonal, face 1 above it.
const std::vector<Triangle> kQuad = {{0, 0, 0, 1, 0, 0, 1, 1, 0}, {0, 0, 0, 1, 1, 0, 0, 1, 0}};

// The cube from -1 to 1 on every axis, two faces per side: z = 1 (faces 0, 1),
// z = -1 (2, 3), x = 1 (4, 5), x = -1 (6, 7), y = 1 (8, 9), y = -1 (10, 11).
std::vector<Triangle> Cube() {
    std::vector<Triangle> faces;
    for (int axis : {2, 0, 1}) {
        for (float side : {1.0f, -1.0f}) {
            // The four corners of the side, going round it.
            float corners[4][3];
            const float round[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (int k = 0; k < 4; ++k) {
                corners[k][axis] = side;
                corners[k][(axis + 1) % 3] = round[k][0];
                corners[k][(axis + 2) % 3] = round[k][1];
            }
            for (const auto& [p, q, r] : {std::array<int, 3>{0, 1, 2}, std::array<int, 3>{0, 2, 3}}) {
                faces.push_back({corners[p][0], corners[p][1], corners[p][2], corners[q][0], corners[q][1],
                                 corners[q][2], corners[r][0], corners[r][1], corners[r][2]});
            }
        }
    }
    return faces;
}

void Load(int32_t model, const MzwModelData& data) {
    RegisteredBlock file(WriteMzwBytes(data));
    ASSERT_TRUE(ModelStoreLoad(file.Name(), model));
}

// A mesh as the store keeps it, for slots of several meshes.
MeshObject MeshOf(const MzwModelData& data) {
    RegisteredBlock file(WriteMzwBytes(data));
    MeshObject mesh;
    EXPECT_TRUE(LoadMzwFile(mesh, file.Name()));
    EXPECT_TRUE(FinishMeshFrames(mesh));
    return mesh;
}

void SetMatrix(const std::array<double, 16>& values) {
    BasicArray<double> matrix;
    ArrayDim(matrix, 16);
    for (int i = 0; i < 16; ++i) ArrayElement(matrix, i) = values[static_cast<size_t>(i)];
    SetModelMatrix(matrix);
}

float Ray(int32_t model, Triangle ray, int32_t frame = 0) {
    return ModelRayHit(model, frame, ray[0], ray[1], ray[2], ray[3], ray[4], ray[5]);
}

class ModelCollisionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ModelStoreClear();
        SetCamera(0, 0, 0, 0, 0, -1);  // the model placed as it is
        SetDebug3D(0);
    }
    void TearDown() override {
        ModelStoreClear();
        SetCamera(0, 0, 0, 0, 0, -1);
        SetDebug3D(0);
        Host().windowHooks.collisionDebug = CollisionDebugHooks{};
    }
};

TEST_F(ModelCollisionTest, SpheresTouchFacesEdgesAndCornersButNotTheSpaceNearThem) {
    Load(0, TrianglesModel(kQuad));
    struct Case {
        const char* what;
        float x, y, z, radius;
        bool hit;
        int32_t face;
    };
    const Case cases[] = {
        {"through face 0", 0.75f, 0.25f, 0.1f, 0.2f, true, 0},
        {"through face 1", 0.25f, 0.75f, -0.1f, 0.2f, true, 1},
        {"above the quad", 0.5f, 0.5f, 0.3f, 0.29f, false, 0},
        {"touching the plane from above", 0.5f, 0.25f, 0.3f, 0.31f, true, 0},
        {"beside an edge, in the plane", 1.3f, 0.5f, 0, 0.29f, false, 0},
        {"touching only an edge, in the plane", 1.3f, 0.5f, 0, 0.31f, true, 0},
        {"touching only an edge, from above", 1.2f, 0.5f, 0.2f, 0.29f, true, 0},  // 0.283 away
        {"beside an edge, from above", 1.2f, 0.5f, 0.2f, 0.27f, false, 0},
        {"touching only a corner", 1.2f, 1.2f, 0, 0.29f, true, 0},  // 0.283 away
        {"beside a corner", 1.2f, 1.2f, 0, 0.27f, false, 0},
        {"a point on the quad", 0.5f, 0.75f, 0, 1e-6f, true, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ModelHitsSphere(0, 0, c.x, c.y, c.z, c.radius), c.hit) << c.what;
        EXPECT_EQ(ModelLastHitFace(), c.face) << c.what;
    }
}

TEST_F(ModelCollisionTest, BoxesTouchWhatTheSeparatingAxesCannotPartFromThem) {
    // One upright triangle in the plane y = 0: (-5, 0, 0), (5, 0, 0), (0, 0, 5).
    Load(0, TrianglesModel({{-5, 0, 0, 5, 0, 0, 0, 0, 5}}));
    struct Case {
        const char* what;
        float x, y, z, sizeX, sizeY, sizeZ;
        bool hit;
    };
    const Case cases[] = {
        // The lower edge runs through the box's middle: no corner of the
        // triangle lies in the box, no corner of the box on the triangle.
        {"crossed by an edge", 0, 0, 0, 2, 2, 2, true},
        {"below the lower edge", 0, 0, -1.1f, 2, 2, 2, false},
        {"around the apex", 0, 0, 5, 0.5f, 0.5f, 0.5f, true},
        {"beside the plane", 0, 1.1f, 2, 2, 2, 2, false},
        {"flat, in the plane", 1, 0, 1, 0.5f, 0, 0.5f, true},
        // Past the slanted edge x + z = 5 (its nearest corner at x + z = 5.2),
        // though within the triangle's extent on every box axis and on its
        // plane: only an edge-and-axis crossing parts them.
        {"outside a slanted edge", 3, 0, 3, 0.8f, 0.8f, 0.8f, false},
        {"over a slanted edge", 3, 0, 3, 1.2f, 1.2f, 1.2f, true},
        {"a box of no size on the triangle", 1, 0, 1, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ModelHitsBox(0, 0, c.x, c.y, c.z, c.sizeX, c.sizeY, c.sizeZ), c.hit) << c.what;
    }
}

TEST_F(ModelCollisionTest, RaysGiveTheNearestCrossingAheadElseTheNearestBehind) {
    Load(0, TrianglesModel(Cube()));
    struct Case {
        const char* what;
        Triangle ray;  // origin, direction
        float distance;
        int32_t face;
    };
    const Case cases[] = {
        {"from in front", {0.5f, 0.25f, 5, 0, 0, -1}, 4, 0},
        {"from inside", {0.5f, 0.25f, 0, 0, 0, -1}, 1, 2},
        {"from behind", {0.5f, 0.25f, 5, 0, 0, 1}, -4, 0},  // both sides lie behind: the nearer one
        {"a long direction", {0.5f, 0.25f, 5, 0, 0, -10}, 4, 0},
        {"a short direction", {0.5f, 0.25f, 5, 0, 0, -1e-5f}, 4, 0},  // normalised however short
        {"a slanted direction", {4, 0.5f, 4.5f, -3, 0, -4}, 5, 4},  // enters x = 1 at z = 0.5
        {"passing beside", {5, 5, 5, 0, 0, -1}, 0, 0},
        {"no direction", {0.5f, 0.25f, 5, 0, 0, 0}, 0, 0},
        {"a direction whose square is no single number", {0.5f, 0.25f, 5, 0, 0, 1e-30f}, -4, 0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(Ray(0, c.ray), c.distance, 1e-5f) << c.what;
        // The side it crossed (either of its two faces), or 0 without a crossing.
        EXPECT_EQ(ModelLastHitFace() / 2, c.face / 2) << c.what;
    }
}

TEST_F(ModelCollisionTest, FacesAreNumberedAcrossTheMeshesOfASlot) {
    // Mesh 0: the quad at z = 0 (2 faces, two frames); mesh 1: no frames;
    // mesh 2: the quad at z = 5 (2 faces, one frame).
    MzwModelData low = TrianglesModel(kQuad);
    low.frames.push_back(low.frames[0]);
    for (MzwFloatRecord& record : low.frames[1].records) record.z = -3;
    MeshObject meshes[3] = {MeshOf(low), MeshObject{},
                            MeshOf(TrianglesModel({{0, 0, 5, 1, 0, 5, 1, 1, 5}, {0, 0, 5, 1, 1, 5, 0, 1, 5}}))};
    ModelSlot& slot = Models().slots[3];
    for (MeshObject& mesh : meshes) ASSERT_TRUE(GrowArrayAppend(slot.meshes, std::move(mesh)));
    slot.loaded = true;

    // A ray from between the two quads: the one in front, whichever way it looks.
    EXPECT_FLOAT_EQ(Ray(3, {0.25f, 0.75f, 2, 0, 0, 1}), 3);
    EXPECT_EQ(ModelLastHitFace(), 3);  // face 1 of the third mesh
    EXPECT_FLOAT_EQ(Ray(3, {0.25f, 0.75f, 2, 0, 0, -1}), 2);
    EXPECT_EQ(ModelLastHitFace(), 1);
    EXPECT_FLOAT_EQ(Ray(3, {0.75f, 0.25f, 7, 0, 0, 1}), -2);  // both behind: the nearer
    EXPECT_EQ(ModelLastHitFace(), 2);

    // Spheres and boxes report the first face they touch, meshes in order.
    EXPECT_TRUE(ModelHitsSphere(3, 0, 0.75f, 0.25f, 2.5f, 3));
    EXPECT_EQ(ModelLastHitFace(), 0);
    EXPECT_TRUE(ModelHitsSphere(3, 0, 0.25f, 0.75f, 5.1f, 0.2f));
    EXPECT_EQ(ModelLastHitFace(), 3);
    EXPECT_TRUE(ModelHitsBox(3, 0, 0.75f, 0.25f, 5, 0.2f, 0.2f, 0.2f));
    EXPECT_EQ(ModelLastHitFace(), 2);
    EXPECT_FALSE(ModelHitsSphere(3, 0, 0.5f, 0.5f, 2.5f, 1));
    EXPECT_EQ(ModelLastHitFace(), 0);

    // Frame 1 exists only in the first mesh (at z = -3): the others give nothing.
    EXPECT_FLOAT_EQ(Ray(3, {0.25f, 0.75f, 2, 0, 0, 1}, 1), -5);
    EXPECT_EQ(ModelLastHitFace(), 1);
    EXPECT_FALSE(ModelHitsSphere(3, 1, 0.5f, 0.5f, 5, 0.5f));
    EXPECT_EQ(Ray(3, {0.25f, 0.75f, 2, 0, 0, 1}, 2), 0.0f);
}

TEST_F(ModelCollisionTest, PlacedModelsAreTestedWhereTheyStandInTheWorld) {
    Load(0, TrianglesModel(Cube()));
    Load(1, TrianglesModel(kQuad));
    struct Case {
        const char* what;
        void (*place)();
        int32_t model;
        Triangle query;  // a sphere (x, y, z, radius) or a ray (origin, direction)
        bool ray;
        float expected;  // the distance, or 1 for a hit and 0 for none
    };
    const Case cases[] = {
        // Moved: a sphere at the translation tests the model's origin (the quad's corner).
        {"moved, at the origin", [] { SetPosition(10, 0, 0); }, 1, {10, 0, 0, 0.1f}, false, 1},
        {"moved, where it was", [] { SetPosition(10, 0, 0); }, 1, {0.5f, 0.5f, 0, 0.1f}, false, 0},
        // Stretched three times along x: the side x = 1 stands at x = 3. A
        // sphere brought into the model with its radius unchanged would reach
        // from 1.17 to 0.77 and hit in both cases.
        {"stretched, touching", [] { SetScale(3, 1, 1); }, 0, {3.5f, 0, 0, 0.6f}, false, 1},
        {"stretched, short of it", [] { SetScale(3, 1, 1); }, 0, {3.5f, 0, 0, 0.4f}, false, 0},
        {"stretched, ray in world units", [] { SetScale(3, 1, 1); }, 0, {10, 0.5f, 0, -1, 0, 0}, true, 7},
        // Along x = z + 3: past the lid's corner (4, 1), into the side x = 3 at z = 0.
        {"stretched, ray slanted",
         [] { SetScale(3, 1, 1); }, 0, {13, 0.5f, 10, -1, 0, -1}, true, 10 * std::sqrt(2.0f)},
        // Halved: the quad's edge at 0.5 lies 0.05 from the centre (0.1 in the model).
        {"shrunk", [] { SetScale(0.5f, 0.5f, 0.5f); }, 1, {0.55f, 0.25f, 0, 0.06f}, false, 1},
        {"shrunk, ray", [] { SetScale(0.5f, 0.5f, 0.5f); }, 0, {0.1f, 0.2f, 3, 0, 0, -1}, true, 2.5f},
        // Turned a quarter about z and doubled: the quad covers x -2..0, y 0..2.
        {"turned and scaled",
         [] {
             SetScale(2, 2, 2);
             AddRotation(90, 0, 0, 1);
         },
         1, {-1.5f, 1.5f, 0.2f, 0.25f}, false, 1},
        {"turned and scaled, ray",
         [] {
             SetScale(2, 2, 2);
             AddRotation(90, 0, 0, 1);
         },
         1, {-0.5f, 1.5f, -4, 0, 0, 1}, true, 4},
        // Sheared (x + y / 2): the top side y = 1 spans x -0.5..1.5.
        {"sheared, ray", [] { SetMatrix({1, 0, 0, 0, 0.5, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}); }, 0,
         {1.2f, 10, 0, 0, -1, 0}, true, 9},
        {"sheared, sphere", [] { SetMatrix({1, 0, 0, 0, 0.5, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}); }, 0,
         {1.6f, 1, 0, 0.15f}, false, 1},
        // Flattened onto z = 0 (no inverse): the cube's lids lie in the plane.
        {"flattened, ray", [] { SetScale(1, 1, 0); }, 0, {0.5f, 0.25f, 5, 0, 0, -1}, true, 5},
        {"flattened, sphere", [] { SetScale(1, 1, 0); }, 0, {0.5f, 0.5f, 0.1f, 0.2f}, false, 1},
        {"a placement that is not finite", [] { SetScale(kInf, 1, 1); }, 1, {0.5f, 0.5f, 0, 1}, false, 0},
    };
    for (const Case& c : cases) {
        SetCamera(0, 0, 0, 0, 0, -1);
        c.place();
        const Triangle& q = c.query;
        if (c.ray) {
            EXPECT_NEAR(ModelRayHit(c.model, 0, q[0], q[1], q[2], q[3], q[4], q[5]), c.expected, 1e-4f) << c.what;
        } else {
            EXPECT_EQ(ModelHitsSphere(c.model, 0, q[0], q[1], q[2], q[3]), c.expected != 0) << c.what;
        }
    }
}

TEST_F(ModelCollisionTest, BoxesFollowTheModelsAxesWithSizesInWorldUnits) {
    Load(1, TrianglesModel(kQuad));
    // Turned 45 degrees about z. A box beside the quad's edge x = 1 (in the
    // model: x 1.15 +- h, y 0.5): a box on the world's axes would reach the
    // edge diagonally at h = 0.12 (0.12 x 1.41 > 0.15).
    const float c = std::cos(static_cast<float>(M_PI) / 4), s = std::sin(static_cast<float>(M_PI) / 4);
    const float x = 1.15f * c - 0.5f * s, y = 1.15f * s + 0.5f * c;
    struct Case {
        const char* what;
        float scale;  // of the model
        float worldX, worldY, size;
        bool hit;
    };
    const Case cases[] = {
        {"turned, short of the edge", 1, x, y, 0.24f, false},
        {"turned, over the edge", 1, x, y, 0.32f, true},
        // Doubled as well: the edge stands at 2, the box at 2.3 with sizes in
        // world units (in model units it would reach 2.3 - 0.36 = 1.94).
        {"turned and doubled, short", 2, 2 * x, 2 * y, 0.36f, false},
        {"turned and doubled, over", 2, 2 * x, 2 * y, 0.64f, true},
    };
    for (const Case& k : cases) {
        SetCamera(0, 0, 0, 0, 0, -1);
        SetScale(k.scale, k.scale, k.scale);
        AddRotation(45, 0, 0, 1);
        EXPECT_EQ(ModelHitsBox(1, 0, k.worldX, k.worldY, 0, k.size, k.size, 1), k.hit) << k.what;
    }
}

TEST_F(ModelCollisionTest, DegenerateTrianglesAreJudgedAgainstTheModelsSize) {
    // The quad, a sliver two single-precision steps thick, and a triangle of
    // three coincident corners, at scales from a twentieth of a millimetre to
    // kilometres (powers of two, so that every scale holds the same shapes):
    // each gives the same answers in its own units.
    const float thin = 2.0f + std::ldexp(1.0f, -21);
    const std::vector<Triangle> shapes = {kQuad[0], kQuad[1], {0, 2, 0, 1, 2, 0, 0.5f, thin, 0},
                                          {0, 3, 0, 0, 3, 0, 0, 3, 0}};
    for (float scale : {std::ldexp(1.0f, -14), std::ldexp(1.0f, -10), 1.0f, 1024.0f}) {
        ModelStoreClear();
        Load(0, TrianglesModel(shapes, scale));
        const std::string what = "scale " + std::to_string(scale);
        // Through the quad's face 1: at a millimetre its squared normal is
        // 1e-12, which a fixed threshold of 1e-7 would call degenerate.
        EXPECT_NEAR(Ray(0, {0.25f * scale, 0.75f * scale, scale, 0, 0, -1}), scale, scale * 1e-5f) << what;
        EXPECT_EQ(ModelLastHitFace(), 1) << what;
        // Through the sliver: no plane to cross at any scale (at 1024 its
        // squared normal is 0.25, far above a fixed threshold).
        EXPECT_EQ(Ray(0, {0.5f * scale, (2.0f + std::ldexp(1.0f, -22)) * scale, scale, 0, 0, -1}), 0.0f) << what;
        // Spheres still touch a sliver and a point as the edges they are.
        EXPECT_TRUE(ModelHitsSphere(0, 0, 0.5f * scale, 2.1f * scale, 0, 0.11f * scale)) << what;
        EXPECT_EQ(ModelLastHitFace(), 2) << what;
        EXPECT_TRUE(ModelHitsSphere(0, 0, 0, 3.1f * scale, 0, 0.11f * scale)) << what;
        EXPECT_EQ(ModelLastHitFace(), 3) << what;
        EXPECT_FALSE(ModelHitsSphere(0, 0, 0, 3.1f * scale, 0, 0.09f * scale)) << what;
        // Small spheres and boxes near the quad.
        EXPECT_TRUE(ModelHitsSphere(0, 0, 0.5f * scale, 0.5f * scale, 0.05f * scale, 0.06f * scale)) << what;
        EXPECT_FALSE(ModelHitsBox(0, 0, 0.5f * scale, 0.5f * scale, 0.05f * scale, scale / 20, scale / 20,
                                  scale / 20))
            << what;
    }
    // A model scaled down into millimetres by its placement.
    ModelStoreClear();
    Load(0, TrianglesModel(kQuad));
    SetScale(0.001f, 0.001f, 0.001f);
    EXPECT_NEAR(Ray(0, {0.00025f, 0.00075f, 0.001f, 0, 0, -1}), 0.001f, 1e-8f);
    EXPECT_TRUE(ModelHitsSphere(0, 0, 0.0005f, 0.0005f, 0.0001f, 0.00011f));
    EXPECT_FALSE(ModelHitsSphere(0, 0, 0.0005f, 0.0005f, 0.0001f, 0.00009f));
}

TEST_F(ModelCollisionTest, BadNumbersNeverHitAndLeaveNoFace) {
    Load(0, TrianglesModel(Cube()));
    struct Case {
        const char* what;
        int32_t model, frame;
        float x, y, z, extent;  // sphere radius, box size and ray direction z
    };
    const Case cases[] = {
        {"model -1", -1, 0, 0, 0, 1, 1},
        {"model 4096", kModelCount, 0, 0, 0, 1, 1},
        {"an empty slot", 1, 0, 0, 0, 1, 1},
        {"frame -1", 0, -1, 0, 0, 1, 1},
        {"frame 1 of one", 0, 1, 0, 0, 1, 1},
        {"x NaN", 0, 0, kNaN, 0, 1, 1},
        {"y infinite", 0, 0, 0, kInf, 1, 1},
        {"z -infinite", 0, 0, 0, 0, -kInf, 1},
        {"extent NaN", 0, 0, 0, 0, 1, kNaN},
        {"extent infinite", 0, 0, 0, 0, 1, kInf},
        {"extent negative", 0, 0, 0, 0, 1, -1},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(ModelHitsSphere(0, 0, 0, 0, -1.5f, 1));  // a hit first, to see the face go
        ASSERT_GT(ModelLastHitFace(), 0);
        EXPECT_FALSE(ModelHitsSphere(c.model, c.frame, c.x, c.y, c.z, c.extent)) << c.what;
        EXPECT_EQ(ModelLastHitFace(), 0) << c.what;
        EXPECT_FALSE(ModelHitsBox(c.model, c.frame, c.x, c.y, c.z, c.extent, 1, 1)) << c.what;
        EXPECT_FALSE(ModelHitsBox(c.model, c.frame, c.x, c.y, c.z, 1, 1, c.extent)) << c.what;
        if (c.extent != -1) {  // a negative direction is a direction
            ASSERT_NE(Ray(0, {0.5f, 0.25f, -5, 0, 0, 1}), 0.0f);
            ASSERT_GT(ModelLastHitFace(), 0);
            EXPECT_EQ(ModelRayHit(c.model, c.frame, c.x, c.y, c.z, 0, 0, c.extent), 0.0f) << c.what;
            EXPECT_EQ(ModelLastHitFace(), 0) << c.what;
        }
    }
    // A built model whose corners are not finite hits nothing.
    ModelBegin(2);
    ModelAddVertex(0, 0, 0, 0, 0, 0);
    ModelAddVertex(kNaN, 0, 0, 0, 0, 0);
    ModelAddVertex(0, 1, 0, 0, 0, 0);
    ModelEnd();
    ASSERT_EQ(ModelFaceCount(2), 1);
    EXPECT_FALSE(ModelHitsSphere(2, 0, 0, 0, 0, 1));
    EXPECT_FALSE(ModelHitsBox(2, 0, 0, 0, 0, 1, 1, 1));
    EXPECT_EQ(Ray(2, {0.1f, 0.1f, 1, 0, 0, -1}), 0.0f);
}

// What the debug hooks were last given.
struct DrawnVolume {
    int calls = 0;
    float centre[3] = {};
    float extent = 0;  // the radius
    float axes[9] = {};
    float half[3] = {};
    float end[3] = {};
    int32_t colour = 0;
    float width = 0;
};
DrawnVolume gDrawn;

TEST_F(ModelCollisionTest, WithTheDebugFlagTheTestedVolumeIsDrawnGreenOrRed) {
    Load(0, TrianglesModel(kQuad));
    CollisionDebugHooks& hooks = Host().windowHooks.collisionDebug;
    hooks.sphere = [](const float centre[3], float radius, int32_t colour, float width) {
        ++gDrawn.calls;
        std::copy(centre, centre + 3, gDrawn.centre);
        gDrawn.extent = radius;
        gDrawn.colour = colour;
        gDrawn.width = width;
    };
    hooks.box = [](const float centre[3], const float axes[9], const float half[3], int32_t colour, float width) {
        ++gDrawn.calls;
        std::copy(centre, centre + 3, gDrawn.centre);
        std::copy(axes, axes + 9, gDrawn.axes);
        std::copy(half, half + 3, gDrawn.half);
        gDrawn.colour = colour;
        gDrawn.width = width;
    };
    hooks.segment = [](const float from[3], const float to[3], int32_t colour, float width) {
        ++gDrawn.calls;
        std::copy(from, from + 3, gDrawn.centre);
        std::copy(to, to + 3, gDrawn.end);
        gDrawn.colour = colour;
        gDrawn.width = width;
    };
    gDrawn = DrawnVolume{};

    // Without the flag nothing is drawn.
    ModelHitsSphere(0, 0, 0.5f, 0.5f, 0, 1);
    ModelHitsBox(0, 0, 0.5f, 0.5f, 0, 1, 1, 1);
    Ray(0, {0.5f, 0.5f, 1, 0, 0, -1});
    EXPECT_EQ(gDrawn.calls, 0);

    SetDebug3D(1);
    EXPECT_TRUE(ModelHitsSphere(0, 0, 0.5f, 0.5f, 0.1f, 0.2f));
    EXPECT_EQ(gDrawn.calls, 1);
    EXPECT_EQ(gDrawn.centre[2], 0.1f);
    EXPECT_EQ(gDrawn.extent, 0.2f);
    EXPECT_EQ(gDrawn.colour, 0x0000FF);  // red
    EXPECT_EQ(gDrawn.width, 5.0f);
    EXPECT_FALSE(ModelHitsSphere(0, 0, 0.5f, 0.5f, 1, 0.2f));
    EXPECT_EQ(gDrawn.calls, 2);
    EXPECT_EQ(gDrawn.colour, 0x00FF00);  // green
    EXPECT_EQ(gDrawn.width, 1.0f);

    // The box with the model's axes as placed: a quarter turn about z.
    AddRotation(90, 0, 0, 1);
    EXPECT_TRUE(ModelHitsBox(0, 0, -0.5f, 0.5f, 0, 1, 2, 3));
    EXPECT_EQ(gDrawn.calls, 3);
    const float axes[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(gDrawn.axes[i], axes[i], 1e-6f) << i;
    EXPECT_EQ(gDrawn.half[0], 0.5f);
    EXPECT_EQ(gDrawn.half[2], 1.5f);
    EXPECT_EQ(gDrawn.centre[0], -0.5f);
    EXPECT_EQ(gDrawn.colour, 0x0000FF);
    EXPECT_EQ(gDrawn.width, 5.0f);
    SetCamera(0, 0, 0, 0, 0, -1);

    // The ray's segment ends where it hit, or 1000 units along it.
    EXPECT_FLOAT_EQ(Ray(0, {0.5f, 0.25f, 2, 0, 0, -4}), 2);
    EXPECT_EQ(gDrawn.calls, 4);
    EXPECT_EQ(gDrawn.centre[2], 2.0f);
    EXPECT_EQ(gDrawn.end[0], 0.5f);
    EXPECT_EQ(gDrawn.end[2], 0.0f);
    EXPECT_EQ(gDrawn.colour, 0x0000FF);
    EXPECT_EQ(gDrawn.width, 5.0f);
    EXPECT_EQ(Ray(0, {5, 0, 0, 0, 3, 4}), 0.0f);
    EXPECT_EQ(gDrawn.calls, 5);
    EXPECT_FLOAT_EQ(gDrawn.end[1], 600);
    EXPECT_FLOAT_EQ(gDrawn.end[2], 800);
    EXPECT_EQ(gDrawn.colour, 0x00FF00);
    EXPECT_EQ(gDrawn.width, 1.0f);

    // A volume that is no volume is not drawn.
    ModelHitsSphere(0, 0, kNaN, 0, 0, 1);
    ModelHitsBox(0, 0, 0, 0, 0, -1, 1, 1);
    Ray(0, {0, 0, 0, 0, 0, 0});
    EXPECT_EQ(gDrawn.calls, 5);
}

}  // namespace
