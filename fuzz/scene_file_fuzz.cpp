// Fuzzes the scene reader: the input is a scene file in memory whose names
// resolve in a folder holding two small models and an image; the slot it
// fills must hold what the file names, no more, with texture numbers inside
// the scene's textures and every face readable.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "runtime/gfx2d/image_buffer.h"
#include "runtime/gfx3d/model_store.h"
#include "runtime/gfx3d/scene_files.h"
#include "runtime/host/runtime_host.h"
#include "tools/mzwmake/mzw_writer.h"

namespace {

// Images are decoded as with a window; their "texture names" count up.
uint32_t gUploads = 0;
uint32_t CountUpload(const ImageBuffer& image) { return image.width > 0 ? ++gUploads : 0; }

void Write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// a.mzw and b.mzw (one and two frames), t.bmp (2 x 1); the scene's folder name.
const std::string& Folder() {
    static const std::string folder = [] {
        const std::filesystem::path dir = std::filesystem::temp_directory_path() / "scene_file_fuzz";
        std::filesystem::create_directories(dir);
        MzwModelData one;
        one.colours = {0x000000FF, 0xFFFFFFFE};
        one.texCoords = {0, 0, 1, 0, 0, 1, 1, 1};
        one.frames.resize(1);
        one.frames[0].records = {{0, 0, 0, 5, 1}, {0, 0, 0, 5, 0}, {1, 0, 0, 5, 0}, {0, 1, 0, 5, 0}};
        Write(dir / "a.mzw", WriteMzwBytes(one));
        MzwModelData two = one;
        two.frames.push_back(one.frames[0]);
        Write(dir / "b.mzw", WriteMzwBytes(two));
        const std::vector<uint8_t> bmp = {
            'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0,
            0,   0,   0,  0, 0, 0, 8, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
            0,   0,   0,  0, 0, 255, 255, 255, 0, 0};
        Write(dir / "t.bmp", bmp);
        return (dir / "scene.mzs").string();
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1u << 16) return 0;
    const std::string& folder = Folder();
    Host().windowHooks.uploadModelTexture = CountUpload;
    const RegisteredBlock input(data, size);
    constexpr int32_t kSlot = 7;
    Check(LoadSceneFile(input.Name(), kSlot, -1, folder.c_str()), __LINE__);
    const ModelSlot& slot = Models().slots[kSlot];
    Check(slot.loaded && slot.scene, __LINE__);
    // Never more entries than the file has bytes for.
    Check(slot.meshes.count <= static_cast<int32_t>(size) && slot.textures.count <= static_cast<int32_t>(size),
          __LINE__);
    int64_t faces = 0;
    for (const MeshObject& mesh : slot.meshes) {
        Check(mesh.textureA >= -1 && mesh.textureA < slot.textures.count, __LINE__);
        Check(mesh.textureB >= -1 && mesh.textureB < slot.textures.count, __LINE__);
        Check(mesh.frames.count <= 2, __LINE__);
        for (const MeshFrame& frame : mesh.frames) Check(frame.stream.count == 0, __LINE__);
        if (mesh.frames.count > 0) faces += mesh.frames[0].triangles.count / 3;
    }
    Check(ModelFaceCount(kSlot) == faces, __LINE__);
    BasicArray<double> corners;
    for (int32_t face = 0; face <= faces; ++face) ModelGetFace(kSlot, 0, face, corners);
    ModelStoreEmpty(kSlot);
    return 0;
}
