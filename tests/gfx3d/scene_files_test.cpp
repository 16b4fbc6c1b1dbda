// Scene files without a window: the meshes load with their texture numbers,
// the texture names stay 0. Fixtures are MZW files from the model writer in
// folders of the test's directory, and data packs from the pack writer.
#include "runtime/gfx3d/scene_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gfx3d/model_fixture.h"
#include "runtime/files/data_pack.h"
#include "runtime/gfx3d/model_store.h"
#include "support/memory_block.h"
#include "support/temp_dir.h"
#include "tools/mzpack/pack_writer.h"

namespace {

// Separate triangles along x: triangle t has its first corner at x = first + t.
std::vector<uint8_t> Triangles(int count, float first) {
    std::vector<MzwFloatRecord> records;
    for (int t = 0; t < count; ++t) {
        const float x = first + static_cast<float>(t);
        records.push_back(FloatRecord(x, 0, 0));
        records.push_back(FloatRecord(x + 1, 0, 0));
        records.push_back(FloatRecord(x, 1, 0));
    }
    return WriteMzwBytes(FloatModel({0x00FFFFFFu}, {records}));
}

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

class SceneFilesTest : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        ModelStoreClear();
    }
    void TearDown() override {
        ModelStoreClear();
        SetDataPack("", "");
        TempDirTest::TearDown();
    }

    static ModelSlot& Slot(int32_t model) { return Models().slots[model]; }

    // The x of face f's first corner in frame 0.
    static double FaceX(int32_t model, int32_t face) {
        BasicArray<double> corners;
        ModelGetFace(model, 0, face, corners);
        return ArrayElement(corners, 0, 0);
    }
};

TEST_F(SceneFilesTest, ObjectsLoadAsMeshesOfOneSlotWithTheirTextureNumbers) {
    WriteTestFile("level/a.mzw", Triangles(2, 10));
    WriteTestFile("level/parts/b.mzw", Triangles(3, 20));
    const std::string scene = WriteTestFile("level/room.mzs", Bytes(
        ";MZS a room\r\n[textures]\r\ncount=2\r\n1=wall.bmp\r\n2=floor.png\r\n"
        "[objects]\r\ncount=2\r\n1=a.mzw\r\n1ta=2\r\n1tb=1\r\n2=parts/b.mzw\r\n2tb=0\r\n"));
    ModelLoad(scene.c_str(), 4);

    const ModelSlot& slot = Slot(4);
    EXPECT_TRUE(slot.loaded);
    EXPECT_TRUE(slot.scene);
    ASSERT_EQ(slot.meshes.count, 2);
    ASSERT_EQ(slot.textures.count, 2);
    EXPECT_EQ(slot.textures[0], 0u);  // no window: nothing uploaded
    EXPECT_EQ(slot.textures[1], 0u);
    EXPECT_EQ(slot.meshes[0].textureA, 1);  // 1-based in the file
    EXPECT_EQ(slot.meshes[0].textureB, 0);
    EXPECT_EQ(slot.meshes[1].textureA, 0);  // missing: 0, the first texture, as 1 is
    EXPECT_EQ(slot.meshes[1].textureB, 0);
    EXPECT_GT(slot.meshes[1].frames[0].radius, 0.0f);  // bounds computed

    EXPECT_EQ(ModelFaceCount(4), 5);
    EXPECT_EQ(FaceX(4, 1), 11.0);
    EXPECT_EQ(FaceX(4, 2), 20.0);  // triangle 0 of the second mesh
    EXPECT_EQ(FaceX(4, 4), 22.0);

    // A single model file's mesh has no textures; loading it replaces the scene.
    ModelLoad(WriteTestFile("single.mzw", Triangles(1, 0)).c_str(), 4);
    ASSERT_EQ(slot.meshes.count, 1);
    EXPECT_FALSE(slot.scene);
    EXPECT_EQ(slot.textures.count, 0);
    EXPECT_EQ(slot.meshes[0].textureA, -1);
    EXPECT_EQ(slot.meshes[0].textureB, -1);
}

TEST_F(SceneFilesTest, ObjectsThatDoNotLoadStayEmptyMeshesAndBadTextureNumbersMeanNone) {
    WriteTestFile("a.mzw", Triangles(2, 10));
    WriteTestFile("broken.mzw", Bytes("MZWA 2"));
    WriteTestFile("b.mzw", Triangles(3, 20));
    const std::string scene = WriteTestFile("room.mzs", Bytes(
        ";MZS\n[textures]\ncount=2\n1=t1.bmp\n2=t2.bmp\n"
        "[objects]\ncount=4\n1=a.mzw\n2=missing.mzw\n3=broken.mzw\n4=b.mzw\n"
        "1ta=3\n1tb=-4\n4ta=1\n4tb=2\n"));
    ASSERT_TRUE(ModelStoreLoad(scene.c_str(), 9));
    const ModelSlot& slot = Slot(9);
    ASSERT_EQ(slot.meshes.count, 4);
    EXPECT_EQ(slot.meshes[1].frames.count, 0);
    EXPECT_EQ(slot.meshes[2].frames.count, 0);
    EXPECT_EQ(slot.meshes[0].textureA, -1);  // texture 3 of 2
    EXPECT_EQ(slot.meshes[0].textureB, -1);
    EXPECT_EQ(slot.meshes[3].textureA, 0);
    EXPECT_EQ(slot.meshes[3].textureB, 1);
    EXPECT_EQ(ModelFaceCount(9), 5);
    EXPECT_EQ(FaceX(9, 2), 20.0);  // the empty meshes hold no faces
    EXPECT_NE(ReadLog().find("# read error\n"), std::string::npos);

    // Without textures every number means none.
    ASSERT_TRUE(ModelStoreLoad(WriteTestFile("bare.mzs", Bytes(";MZS\n[objects]\ncount=1\n1=a.mzw\n")).c_str(), 9));
    EXPECT_EQ(slot.meshes[0].textureA, -1);
    EXPECT_EQ(slot.meshes[0].textureB, -1);
}

TEST_F(SceneFilesTest, CountsAreHeldToTheEntriesTheFileHolds) {
    WriteTestFile("a.mzw", Triangles(1, 0));
    struct Case {
        const char* what;
        const char* scene;
        int32_t textures, meshes;
    };
    const Case cases[] = {
        {"counts far beyond three entries", "[textures]\ncount=2000000000\n1=t\n2=t\n3=t\n"
                                            "[objects]\ncount=2000000000\n1=a.mzw\n2=a.mzw\n3=a.mzw\n", 3, 3},
        {"an entry numbered as the count", "[objects]\ncount=2000000000\n1=a.mzw\n2000000000=a.mzw\n", 0, 1},
        {"a gap inside the count", "[objects]\ncount=3\n1=a.mzw\n3=a.mzw\n", 0, 3},
        {"entries beyond the count", "[textures]\ncount=1\n1=t\n2=t\n[objects]\ncount=1\n1=a.mzw\n2=a.mzw\n", 1, 1},
        {"counts below 1 or not numbers", "[textures]\ncount=-5\n1=t\n[objects]\ncount=many\n1=a.mzw\n", 0, 0},
        {"no count", "[objects]\n1=a.mzw\n", 0, 0},
        {"keys that only look like numbers", "[objects]\ncount=9\n01=a.mzw\n1x=a.mzw\n+2=a.mzw\n", 0, 0},
    };
    for (const Case& c : cases) {
        const std::string scene = WriteTestFile("room.mzs", Bytes(std::string(";MZS\n") + c.scene));
        ASSERT_TRUE(ModelStoreLoad(scene.c_str(), 1)) << c.what;
        EXPECT_EQ(Slot(1).textures.count, c.textures) << c.what;
        EXPECT_EQ(Slot(1).meshes.count, c.meshes) << c.what;
        EXPECT_TRUE(Slot(1).loaded) << c.what;
    }
}

TEST_F(SceneFilesTest, OnlyFilesStartingWithTheMarkAreScenes) {
    WriteTestFile("model.mzw", Triangles(1, 0));
    struct Case {
        const char* what;
        std::string bytes;
        bool scene;
    };
    const Case cases[] = {
        {"the mark", ";MZS", true},
        {"the mark and a document", ";MZS scene\n[objects]\ncount=0\n", true},
        {"three bytes of it", ";MZ", false},
        {"other letter case", ";mzs\n", false},
        {"the mark later", " ;MZS\n", false},
        {"a plain comment", "; MZS\n", false},
        {"a model file", ReadFile(Path("model.mzw")), false},
    };
    for (const Case& c : cases) {
        RegisteredBlock block(c.bytes);
        EXPECT_EQ(IsSceneFile(block.Name()), c.scene) << c.what;
        ModelStoreLoad(block.Name(), 2);
        EXPECT_EQ(Slot(2).scene, c.scene) << c.what;
    }
    EXPECT_FALSE(IsSceneFile(Path("missing.mzs").string().c_str()));
}

TEST_F(SceneFilesTest, PackedScenesAreReadFromTheirBytesAndNamesResolveBesideTheGivenName) {
    // The scene and one object are packed; the other object lies on disk in
    // the folder of the name the program gives, which is not on disk itself.
    WriteTestFile("levels/a.mzw", Triangles(2, 10));
    std::vector<uint8_t> pack;
    std::string error;
    ASSERT_TRUE(BuildPack({{"ROOM.MZS", Bytes(";MZS\n[objects]\ncount=2\n1=a.mzw\n2=b.mzw\n")},
                           {"b.mzw", Triangles(3, 20)}},
                          PackLayout{}, pack, error))
        << error;
    const std::string packPath = WriteTestFile("data.pak", pack);
    SetDataPack(packPath.c_str(), packPath.c_str());

    ModelLoad(Path("levels/room.mzs").string().c_str(), 3);
    ASSERT_EQ(Slot(3).meshes.count, 2);
    EXPECT_TRUE(Slot(3).scene);
    EXPECT_EQ(ModelFaceCount(3), 5);
    EXPECT_EQ(FaceX(3, 0), 10.0);  // from disk beside the given name
    EXPECT_EQ(FaceX(3, 2), 20.0);  // from the pack

    // A MemoryFile name on its own lies in no folder: names stand as written.
    RegisteredBlock scene(";MZS\n[objects]\ncount=1\n1=" + Path("levels/a.mzw").string() + "\n");
    ASSERT_TRUE(ModelStoreLoad(scene.Name(), 5));
    EXPECT_EQ(ModelFaceCount(5), 2);
}

}  // namespace
