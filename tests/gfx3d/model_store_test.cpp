#include "runtime/gfx3d/model_store.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "gfx3d/model_fixture.h"
#include "runtime/gfx3d/auto_normals.h"
#include "runtime/gfx3d/mzw_loader.h"
#include "runtime/gfx3d/mzw_normal_table.h"
#include "runtime/gfx3d/triangle_lists.h"
#include "runtime/host/runtime_host.h"
#include "support/temp_dir.h"

namespace {

// Four separate triangles in frame 0 (12 records, so 12 triangle-list
// entries) and one in frame 1. Values that single precision cannot hold
// exactly show whether the queries widen the stored floats.
MzwModelData FourTriangles() {
    std::vector<MzwFloatRecord> frame0;
    for (int i = 0; i < 12; ++i) {
        frame0.push_back(FloatRecord(0.1f * static_cast<float>(i), -1.0f / 3.0f, 2.7f + static_cast<float>(i),
                                     static_cast<uint8_t>(i), static_cast<uint8_t>(i % 2)));
    }
    return FloatModel({0x00FFFFFFu, 0xFFFFFFFCu},
                      {frame0, {FloatRecord(5, 6, 7, 3, 0), FloatRecord(8, 9, 10, 4, 0), FloatRecord(1, 1, 1, 5, 1)}});
}

class ModelStoreTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        ModelStoreClear();
    }
    void TearDown() override {
        ModelStoreClear();
        TempDirTest::TearDown();
    }

    static ModelSlot& Slot(int32_t model) { return Models().slots[model]; }

    static void ExpectEmptySlot(int32_t model) {
        EXPECT_FALSE(Slot(model).loaded) << model;
        EXPECT_EQ(Slot(model).meshes.count, 0) << model;
        EXPECT_EQ(ModelFaceCount(model), 0) << model;
    }

    // The 27 numbers of a face, or "zeros" when every one is 0.
    static std::vector<double> Face(int32_t model, int32_t frame, int32_t face) {
        BasicArray<double> corners;
        ArrayDim(corners, 5, 5);
        ArrayElement(corners, 4, 4) = 99;
        ModelGetFace(model, frame, face, corners);
        EXPECT_EQ(ArraySize(corners, 0), 3);
        EXPECT_EQ(ArraySize(corners, 1), 9);
        EXPECT_EQ(ArraySize(corners, 2), 0);
        std::vector<double> values;
        for (int32_t r = 0; r < 3; ++r) {
            for (int32_t column = 0; column < 9; ++column) values.push_back(ArrayElement(corners, r, column));
        }
        return values;
    }

    static bool AllZero(const std::vector<double>& values) {
        for (double value : values) {
            if (value != 0) return false;
        }
        return true;
    }
};

TEST_F(ModelStoreTest, FacesComeBackAsTheWidenedSingleValues) {
    const MzwModelData model = FourTriangles();
    RegisteredBlock file(WriteMzwBytes(model));
    ASSERT_TRUE(ModelStoreLoad(file.Name(), 5));
    EXPECT_TRUE(Slot(5).loaded);
    EXPECT_FALSE(Slot(5).scene);
    EXPECT_EQ(ModelFaceCount(5), 4);

    const std::vector<double> face = Face(5, 0, 3);  // records 9, 10, 11
    for (int r = 0; r < 3; ++r) {
        const MzwFloatRecord& record = model.frames[0].records[static_cast<size_t>(9 + r)];
        const double* row = &face[static_cast<size_t>(9 * r)];
        EXPECT_EQ(row[0], static_cast<double>(record.x));
        EXPECT_EQ(row[1], static_cast<double>(-1.0f / 3.0f));
        EXPECT_NE(row[1], -1.0 / 3.0);  // the single value, not a recomputed double
        EXPECT_EQ(row[2], static_cast<double>(record.z));
        EXPECT_EQ(row[3], static_cast<double>(model.texCoords[static_cast<size_t>(2 * (9 + r))]));
        EXPECT_EQ(row[4], static_cast<double>(model.texCoords[static_cast<size_t>(2 * (9 + r) + 1)]));
        EXPECT_EQ(row[5], (9 + r) % 2 == 0 ? 16777215.0 : 4294967292.0);  // unsigned colour values
        EXPECT_EQ(row[6], static_cast<double>(MzwNormalTable[9 + r].x));
        EXPECT_EQ(row[7], static_cast<double>(MzwNormalTable[9 + r].y));
        EXPECT_EQ(row[8], static_cast<double>(MzwNormalTable[9 + r].z));
    }
    EXPECT_EQ(Face(5, 1, 0)[0], 5.0);
    EXPECT_EQ(Face(5, 1, 0)[9 + 1], 9.0);

    // Faces, frames and models that do not exist leave the cleared 3 x 9.
    EXPECT_TRUE(AllZero(Face(5, 0, 4)));
    EXPECT_TRUE(AllZero(Face(5, 1, 1)));
    EXPECT_TRUE(AllZero(Face(5, 2, 0)));
    EXPECT_TRUE(AllZero(Face(5, -1, 0)));
    EXPECT_TRUE(AllZero(Face(5, 0, -1)));
    EXPECT_TRUE(AllZero(Face(6, 0, 0)));
    EXPECT_TRUE(AllZero(Face(-1, 0, 0)));
    EXPECT_TRUE(AllZero(Face(kModelCount, 0, 0)));
    EXPECT_EQ(ModelFaceCount(-1), 0);
    EXPECT_EQ(ModelFaceCount(kModelCount), 0);
    EXPECT_FALSE(ModelStoreLoad(file.Name(), kModelCount));
}

TEST_F(ModelStoreTest, ALoadedModelHoldsOnlyItsTriangleLists) {
    // The streams hold as many records again as the lists; nothing reads them
    // after loading, so the slot holds each frame's list at its exact size.
    RegisteredBlock file(WriteMzwBytes(SmallFloatModel()));
    ASSERT_TRUE(ModelStoreLoad(file.Name(), 1));
    const MeshObject& mesh = Slot(1).meshes[0];
    ASSERT_EQ(mesh.frames.count, 2);
    const int32_t corners[] = {9, 3};  // a triangle, then a strip of two; one triangle
    for (int32_t f = 0; f < 2; ++f) {
        EXPECT_EQ(mesh.frames[f].stream.capacity, 0) << f;
        EXPECT_EQ(mesh.frames[f].triangles.count, corners[f]) << f;
        EXPECT_EQ(mesh.frames[f].triangles.capacity, corners[f]) << f;
    }
    EXPECT_GT(mesh.frames[0].radius, 0.0f);
    EXPECT_EQ(ModelFaceCount(1), 3);
}

TEST_F(ModelStoreTest, QuantisedFacesCarryTheFlippedV) {
    RegisteredBlock file(WriteMzwBytes(SmallQuantModel()));
    ASSERT_TRUE(ModelStoreLoad(file.Name(), 0));
    ASSERT_EQ(ModelFaceCount(0), 2);  // one fan of four vertices
    const std::vector<double> face = Face(0, 0, 0);
    EXPECT_EQ(face[2], 510.0);
    EXPECT_EQ(face[3], 0.5);
    EXPECT_EQ(face[4], -0.5);
    EXPECT_EQ(face[5], static_cast<double>(0x00FF8000u));
}

TEST_F(ModelStoreTest, FailedLoadsLeaveTheSlotEmpty) {
    RegisteredBlock good(WriteMzwBytes(FourTriangles()));
    RegisteredBlock bad(std::string("MZWA 2"));
    RegisteredBlock emptyFrame(WriteMzwBytes(FloatModel({0}, {{}})));
    RegisteredBlock noFrames(WriteMzwBytes(FloatModel({0}, {})));
    struct Case {
        const char* what;
        BasicString name;
        std::string log;
    };
    const Case cases[] = {
        {"not a model", bad.Name(), "# read error\n" + std::string(bad.Name().View()) + "\n"},
        {"frame 0 without records", emptyFrame.Name(), ""},
        {"no frames", noFrames.Name(), ""},
        {"missing file", Path("missing.mzw").string().c_str(), ""},
    };
    size_t seen = 0;
    for (const Case& c : cases) {
        ASSERT_TRUE(ModelStoreLoad(good.Name(), 3));
        EXPECT_FALSE(ModelStoreLoad(c.name, 3)) << c.what;
        ExpectEmptySlot(3);
        const std::string log = ReadLog();
        EXPECT_EQ(log.substr(seen), c.log) << c.what;
        seen = log.size();
    }
}

TEST_F(ModelStoreTest, ModelLoadKeepsTheSlotWhenTheFileIsMissing) {
    const std::string path = WriteTestFile("model.mzw", WriteMzwBytes(FourTriangles()));
    ModelLoad(path.c_str(), 7);
    ASSERT_EQ(ModelFaceCount(7), 4);
    ModelLoad(Path("missing.mzw").string().c_str(), 7);
    EXPECT_EQ(ModelFaceCount(7), 4);
    EXPECT_TRUE(Slot(7).loaded);

    ModelLoad(path.c_str(), kModelCount);  // ignored
    ModelLoad(WriteTestFile("bad.mzw", {1, 2, 3, 4, 5}).c_str(), 7);
    ExpectEmptySlot(7);
}

TEST_F(ModelStoreTest, ASecondLoadReplacesTheWholeSlot) {
    RegisteredBlock first(WriteMzwBytes(FourTriangles()));
    RegisteredBlock second(WriteMzwBytes(SmallQuantModel()));
    ASSERT_TRUE(ModelStoreLoad(first.Name(), 2));
    ASSERT_TRUE(ModelStoreLoad(second.Name(), 2));
    EXPECT_EQ(Slot(2).meshes.count, 1);
    EXPECT_EQ(ModelFaceCount(2), 2);
    EXPECT_EQ(Slot(2).meshes[0].frames.count, 2);
    EXPECT_EQ(Slot(2).meshes[0].frames[0].triangles.count, 6);
}

TEST_F(ModelStoreTest, FacesAreNumberedAcrossTheMeshesOfASlot) {
    // A slot of several meshes, as scene files make them: 2 triangles (two
    // frames), a mesh without frames, then 3 triangles (one frame).
    MeshObject meshes[3];
    RegisteredBlock twoTriangles(WriteMzwBytes(FloatModel(
        {0}, {{FloatRecord(0, 0, 0), FloatRecord(1, 0, 0), FloatRecord(0, 1, 0), FloatRecord(2, 0, 0),
               FloatRecord(3, 0, 0), FloatRecord(2, 1, 0)},
              {FloatRecord(0, 0, 9), FloatRecord(1, 0, 9), FloatRecord(0, 1, 9)}})));
    RegisteredBlock threeTriangles(WriteMzwBytes(FloatModel(
        {0, 0xFFFFFFFDu}, {{FloatRecord(0, 0, 0, 0, 1), FloatRecord(7, 7, 7), FloatRecord(1, 0, 0),
                            FloatRecord(1, 1, 0), FloatRecord(0, 1, 0), FloatRecord(-1, 0, 0)}})));
    ASSERT_TRUE(LoadMzwFile(meshes[0], twoTriangles.Name()));
    ASSERT_TRUE(LoadMzwFile(meshes[2], threeTriangles.Name()));
    ModelSlot& slot = Slot(11);
    for (MeshObject& mesh : meshes) {
        BuildTriangleLists(mesh);
        ASSERT_TRUE(GrowArrayAppend(slot.meshes, std::move(mesh)));
    }
    slot.loaded = true;

    EXPECT_EQ(ModelFaceCount(11), 5);
    EXPECT_EQ(Face(11, 0, 1)[0], 2.0);  // second triangle of the first mesh
    EXPECT_EQ(Face(11, 0, 2)[0], 7.0);  // face 2 is triangle 0 of the last mesh
    // ... and face 4 its triangle 2: (7,7,7), (0,1,0), (-1,0,0).
    EXPECT_EQ(Face(11, 0, 4)[9 + 1], 1.0);
    EXPECT_EQ(Face(11, 0, 4)[18], -1.0);
    EXPECT_TRUE(AllZero(Face(11, 0, 5)));
    // Frame 1 exists only in the first mesh, which has one triangle there.
    EXPECT_EQ(Face(11, 1, 0)[2], 9.0);
    EXPECT_TRUE(AllZero(Face(11, 1, 1)));
}

TEST_F(ModelStoreTest, FirstFreeIsTheLowestSlotNotLoaded) {
    EXPECT_EQ(ModelFirstFree(), 0);
    RegisteredBlock file(WriteMzwBytes(FourTriangles()));
    ASSERT_TRUE(ModelStoreLoad(file.Name(), 0));
    ASSERT_TRUE(ModelStoreLoad(file.Name(), 2));
    EXPECT_EQ(ModelFirstFree(), 1);
    for (ModelSlot& slot : Models().slots) slot.loaded = true;
    EXPECT_EQ(ModelFirstFree(), -1);
    Slot(kModelCount - 1).loaded = false;
    EXPECT_EQ(ModelFirstFree(), kModelCount - 1);
}

TEST_F(ModelStoreTest, ModelsBuiltFromCodeAreStripsOfTheirVertices) {
    ModelBegin(9);
    ModelAddVertex(0, 0, 0, 0.0f, 0.25f, 0x000000FFu);
    ModelAddVertex(1, 0, 0, 1.0f, 0.25f, 0x000000FFu);
    ModelAddVertex(0, 1, 0, 0.0f, 0.75f, 0xFFFFFFFFu);  // white, not a marker
    ModelAddVertex(1, 1, 0, 1.0f, 0.75f, 0x0000FF00u);
    ModelNewStrip();
    ModelAddVertex(5, 0, 0, 0, 0, 0x00FFFFFFu);
    ModelAddVertex(6, 0, 0, 0, 0, 0x00FFFFFFu);
    ModelAddVertex(5, 1, 0, 0, 0, 0x00FFFFFFu);
    EXPECT_FALSE(Slot(9).loaded);
    ModelEnd();

    ASSERT_TRUE(Slot(9).loaded);
    ASSERT_EQ(ModelFaceCount(9), 3);
    const MeshObject& mesh = Slot(9).meshes[0];
    // Distinct values in order of first appearance, the strip marker first.
    const std::vector<uint32_t> table(mesh.colourTable.begin(), mesh.colourTable.end());
    EXPECT_EQ(table, (std::vector<uint32_t>{0xFFFFFFFEu, 0x000000FFu, 0xFFFFFFFCu, 0x0000FF00u, 0x00FFFFFFu}));
    EXPECT_TRUE(mesh.hasColours);

    const std::vector<double> second = Face(9, 0, 1);  // (p2, p1, p3)
    EXPECT_EQ(second[0], 0.0);
    EXPECT_EQ(second[1], 1.0);
    EXPECT_EQ(second[4], -0.75);  // v is stored negated
    EXPECT_EQ(second[5], 4294967292.0);
    EXPECT_EQ(second[9 + 0], 1.0);
    EXPECT_EQ(second[18 + 5], static_cast<double>(0x0000FF00u));
    EXPECT_EQ(Face(9, 0, 2)[0], 5.0);  // the new strip
    EXPECT_EQ(ModelFirstFree(), 0);

    // Vertices without a model under construction go nowhere.
    ModelAddVertex(9, 9, 9, 0, 0, 0);
    ModelNewStrip();
    ModelEnd();
    EXPECT_EQ(ModelFaceCount(9), 3);
    EXPECT_EQ(mesh.frames[0].triangles.count, 9);
    EXPECT_EQ(mesh.frames[0].stream.count, 0);  // freed with the model finished
}

// A strip bent along its diagonal: (p0, p1, p2) faces +z, (p2, p1, p3) faces
// (-1, -1, 1), twice the first one's area.
TEST_F(ModelStoreTest, BuiltModelsGetNormalsFromTheirTrianglesWhenAsked) {
    const double third = 1 / std::sqrt(3.0), sixth = 1 / std::sqrt(6.0);
    const struct {
        int32_t mode;
        double p0[3], p1[3], p3[3];  // the normals at p0 (first face), p1 (both faces), p3 (second face)
        double p1Second[3];          // p1's normal in the second face
    } cases[] = {
        {0, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},  // kept: built vertices have none
        {1, {0, 0, 1}, {0, 0, 1}, {-third, -third, third}, {-third, -third, third}},
        {2, {0, 0, 1}, {-sixth, -sixth, 2 * sixth}, {-third, -third, third}, {-sixth, -sixth, 2 * sixth}},
        {5, {0, 0, 1}, {-sixth, -sixth, 2 * sixth}, {-third, -third, third}, {-sixth, -sixth, 2 * sixth}},  // 5 % 3
        {-1, {0, 0, 1}, {-sixth, -sixth, 2 * sixth}, {-third, -third, third}, {-sixth, -sixth, 2 * sixth}},
    };
    for (const auto& c : cases) {
        SetAutoNormals(c.mode);
        ModelBegin(3);
        ModelAddVertex(0, 0, 0, 0, 0, 0);
        ModelAddVertex(1, 0, 0, 0, 0, 0);
        ModelAddVertex(0, 1, 0, 0, 0, 0);
        ModelAddVertex(1, 1, 1, 0, 0, 0);
        ModelEnd();
        const std::vector<double> first = Face(3, 0, 0), second = Face(3, 0, 1);  // (p0, p1, p2), (p2, p1, p3)
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(first[6 + k], c.p0[k], 1e-6) << "mode " << c.mode;
            EXPECT_NEAR(first[9 + 6 + k], c.p1[k], 1e-6) << "mode " << c.mode;
            EXPECT_NEAR(second[9 + 6 + k], c.p1Second[k], 1e-6) << "mode " << c.mode;
            EXPECT_NEAR(second[18 + 6 + k], c.p3[k], 1e-6) << "mode " << c.mode;
        }
    }
    SetAutoNormals(0);
}

TEST_F(ModelStoreTest, UnfinishedOrInconsistentBuiltModelsAreDiscarded) {
    // A marker and one vertex: too short for any triangle.
    ModelBegin(4);
    ModelAddVertex(1, 2, 3, 0, 0, 0);
    ModelEnd();
    ExpectEmptySlot(4);

    // Frames must all have as many records as frame 0.
    ModelBegin(4);
    for (int i = 0; i < 4; ++i) ModelAddVertex(static_cast<float>(i), 0, 0, 0, 0, 0);
    MeshObject& mesh = Slot(4).meshes[0];
    ASSERT_TRUE(GrowArrayAppend(mesh.frames, MeshFrame{}));
    ModelEnd();
    ExpectEmptySlot(4);

    // Loading into the slot under construction ends the construction.
    RegisteredBlock file(WriteMzwBytes(FourTriangles()));
    ModelBegin(4);
    ModelAddVertex(1, 2, 3, 0, 0, 0);
    ASSERT_TRUE(ModelStoreLoad(file.Name(), 4));
    ModelAddVertex(1, 2, 3, 0, 0, 0);
    ModelEnd();
    EXPECT_EQ(Slot(4).meshes[0].frames[0].triangles.count, 12);
    EXPECT_EQ(ModelFaceCount(4), 4);
    EXPECT_EQ(Models().building, -1);
}

}  // namespace
