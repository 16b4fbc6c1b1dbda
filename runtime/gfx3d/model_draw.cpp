#include "runtime/gfx3d/model_draw.h"

#include <cstddef>

#include "runtime/gfx2d/draw_state.h"
#include "runtime/gfx2d/texture_store.h"
#include "runtime/gfx3d/frame_blend.h"
#include "runtime/gfx3d/lights_fog.h"
#include "runtime/gfx3d/model_store.h"
#include "runtime/gfx3d/renderer3d.h"
#include "runtime/gfx3d/scene_commands.h"
#include "runtime/gfx3d/scene_state.h"
#include "runtime/platform/gl_render.h"
#include "runtime/platform/gl_render3d.h"

namespace {

// MeshVertex records as the GL reads them.
constexpr int32_t kStride = sizeof(MeshVertex);
constexpr int32_t kPositionAt = offsetof(MeshVertex, x);
constexpr int32_t kNormalAt = offsetof(MeshVertex, nx);
constexpr int32_t kTexCoordAt = offsetof(MeshVertex, u);
constexpr int32_t kColourAt = offsetof(MeshVertex, red);

// A sprite slot's texture on a texture unit, its coordinates scaled onto the
// image's part of the texture; a slot without one leaves the unit untextured.
void BindSlotOnUnit(int32_t unit, int32_t slot, bool mipmapped) {
    const TextureStore* store = Textures();
    uint32_t name = 0;
    float uScale = 1, vScale = 1;
    if (store != nullptr && slot >= 0 && slot < kSlotCount) {
        const TextureRecord& record = store->records[slot];
        name = mipmapped && record.mipTexture != 0 ? record.mipTexture : record.texture;
        uScale = record.uScale;
        vScale = record.vScale;
    }
    PlatformGLBindTextureOn(unit, name);
    PlatformGLTextureScale(unit, name != 0 ? uScale : 1, name != 0 ? vScale : 1);
}

void BindCurrentTextures() {
    const Virazuze3D* r3d = Renderer3D();
    if (r3d == nullptr || !Enter3DMode()) return;
    BindSlotOnUnit(0, r3d->textureA, r3d->textureParameter != 0);
    BindSlotOnUnit(1, r3d->textureB, r3d->textureParameter != 0);
    ForgetBoundTexture();
}

bool FrameInView(const Matrix4& model, const MeshFrame& frame) {
    const float centre[3] = {frame.centreX, frame.centreY, frame.centreZ};
    return SphereInView(model, centre, frame.radius);
}

int32_t DrawMesh(Virazuze3D& r3d, const MeshObject& mesh, const Matrix4& model, double a, double b, double t,
                 bool range) {
    if (mesh.frames.count == 0) return 0;
    const FrameChoice choice = ChooseFrames(mesh.frames.count, a, b, t, range);
    const MeshFrame* first = &mesh.frames[choice.first];
    const MeshFrame* second = &mesh.frames[choice.second];
    float weight = choice.weight;
    if (first->triangles.count != second->triangles.count) {
        // Frames of different shapes cannot be blended: the fuller one is drawn.
        first = second = first->triangles.count >= second->triangles.count ? first : second;
        weight = 1;
    }
    const int32_t count = first->triangles.count;
    if (count < 3) return 0;
    if (!FrameInView(model, *first) && (second == first || !FrameInView(model, *second))) return 0;

    const MeshVertex* records = nullptr;
    if (weight == 0) {
        records = second->triangles.data;
    } else if (weight == 1) {
        records = first->triangles.data;
    } else {
        if (r3d.blended.size() < static_cast<size_t>(count)) r3d.blended.resize(static_cast<size_t>(count));
        BlendFrames(first->triangles.data, second->triangles.data, weight, count, r3d.blended.data());
        records = r3d.blended.data();
    }
    const bool normals = r3d.lightMask != 0 || r3d.sphereMapping;
    // Blended and scaled normals are no longer of unit length.
    SetGLFlag(GLFlag::Normalize, normals);
    GLRecordLayout layout{kStride, kPositionAt, normals ? kNormalAt : -1, mesh.hasColours ? kColourAt : -1,
                          kTexCoordAt, -1};
    if (!mesh.hasColours) RestoreWhite();  // not the colour of the last 2D primitive
    PlatformGLDrawRecords(records, count, layout);
    return count / 3;
}

}  // namespace

int32_t DrawModel(int32_t model, double frameA, double frameB, double t, bool range) {
    Virazuze3D* r3d = Renderer3D();
    if (r3d == nullptr || model < 0 || model >= kModelCount) return 0;
    const ModelSlot& slot = Models().slots[model];
    if (!slot.loaded || slot.meshes.count == 0 || !Enter3DMode()) return 0;
    RefreshLights();
    const Matrix4& placement = CurrentModelMatrix();
    PlatformGLLoadModelView(MultiplyMatrix(Scene().view, placement).m);
    if (!slot.scene) return DrawMesh(*r3d, slot.meshes[0], placement, frameA, frameB, t, range);
    int32_t drawn = 0;
    for (const MeshObject& mesh : slot.meshes) drawn += DrawMesh(*r3d, mesh, placement, frameA, frameB, t, range);
    return drawn;
}

int32_t DrawModelBlend(int32_t model, int32_t frameA, int32_t frameB, double t, int32_t range) {
    BindCurrentTextures();
    return DrawModel(model, frameA, frameB, t, range != 0);
}

int32_t DrawModelFrame(int32_t model, int32_t frame) {
    BindCurrentTextures();
    return DrawModel(model, frame, frame, 0, false);
}

void SetTextures3D(int32_t textureA, int32_t textureB) {
    Virazuze3D* r3d = Renderer3D();
    if (r3d == nullptr) return;
    r3d->textureA = textureA;
    r3d->textureB = textureB;
    BindCurrentTextures();
}

void SetTexture3DParameter(int32_t parameter) {
    Virazuze3D* r3d = Renderer3D();
    if (r3d != nullptr) r3d->textureParameter = parameter;
}

void ResetTextures3D() {
    Virazuze3D* r3d = Renderer3D();
    if (r3d == nullptr) return;
    r3d->textureA = r3d->textureB = -1;
    r3d->textureParameter = 0;
}
