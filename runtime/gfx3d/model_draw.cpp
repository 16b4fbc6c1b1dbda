#include "runtime/gfx3d/model_draw.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "runtime/gfx2d/draw_state.h"
#include "runtime/gfx2d/texture_store.h"
#include "runtime/gfx3d/cel_ramp.h"
#include "runtime/gfx3d/frame_blend.h"
#include "runtime/gfx3d/lights_fog.h"
#include "runtime/gfx3d/model_store.h"
#include "runtime/gfx3d/renderer3d.h"
#include "runtime/gfx3d/scene_commands.h"
#include "runtime/gfx3d/scene_state.h"
#include "runtime/gfx3d/shader_programs.h"
#include "runtime/platform/gl_render.h"
#include "runtime/platform/gl_render3d.h"

namespace {

// MeshVertex records as the GL reads them.
constexpr int32_t kStride = sizeof(MeshVertex);
constexpr int32_t kPositionAt = offsetof(MeshVertex, x);
constexpr int32_t kNormalAt = offsetof(MeshVertex, nx);
constexpr int32_t kTexCoordAt = offsetof(MeshVertex, u);
constexpr int32_t kColourAt = offsetof(MeshVertex, red);
constexpr int32_t kCelCoordAt = offsetof(MeshVertex, aux1);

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
    PlatformGLBindTextureOn(unit, name, true);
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

// The mesh's cel-shading ramp as a texture, made on first use.
uint32_t CelRampTexture(MeshObject& mesh) {
    if (mesh.celRamp != 0) return mesh.celRamp;
    ImageBuffer ramp;
    float rowStep = 0;
    if (!MakeCelRamp(mesh.colourTable, CelShades(), ramp, rowStep)) return 0;
    const uint32_t texture = PlatformGLNewTexture();
    PlatformGLBindTextureOn(0, texture, false);
    PlatformGLTextureImage(0, ramp.width, ramp.height, ramp.pixels, false);
    PlatformGLTextureFilter(GLFilter::Linear, GLFilter::Linear);
    PlatformGLTextureWrap(false, true);
    ForgetBoundTexture();
    mesh.celRamp = texture;
    mesh.celRowStep = rowStep;
    return texture;
}

// Where the cel light comes from, in the model's own coordinates: a point
// (w = 1) for modes 1 and 3 (the light's place, or the camera's), a direction
// towards the light (w = 0) for mode 2.
bool CelLightInModel(const Virazuze3D& r3d, const Matrix4& model, float light[4]) {
    Matrix4 inverse;
    if (!InvertMatrix(model, inverse)) return false;
    const SceneState& scene = Scene();
    const float* place = r3d.celMode == 3 ? scene.cameraPosition : r3d.celPosition;
    const float world[4] = {place[0], place[1], place[2], r3d.celMode == 2 ? 0.0f : 1.0f};
    TransformVector(inverse, world, light);
    return true;
}

// Per vertex: how much the cel light falls on it (0 to 1) and its colour's
// row of the ramp, as the ramp's texture coordinates.
void LightCelVertices(MeshVertex* vertices, int32_t count, const float light[4], float rowStep) {
    for (int32_t i = 0; i < count; ++i) {
        MeshVertex& v = vertices[i];
        double lx = light[0], ly = light[1], lz = light[2];
        if (light[3] != 0) lx -= v.x, ly -= v.y, lz -= v.z;
        const double toLight = std::sqrt(lx * lx + ly * ly + lz * lz);
        const double normal = std::sqrt(double{v.nx} * v.nx + double{v.ny} * v.ny + double{v.nz} * v.nz);
        double amount = 0;
        if (toLight > 0 && normal > 0) amount = (lx * v.nx + ly * v.ny + lz * v.nz) / (toLight * normal);
        v.aux1[0] = static_cast<float>(std::clamp(amount, 0.0, 1.0));
        v.aux1[1] = (static_cast<float>(v.colourIndex) + 0.5f) * rowStep;
    }
}

// Cel shading: the ramp on the first texture unit gives colour and light, the
// mesh's texture (texture A) on the second modulates it, in the cel light's colour.
int32_t DrawCelShaded(Virazuze3D& r3d, MeshObject& mesh, const Matrix4& model, const MeshVertex* records,
                      int32_t count) {
    const uint32_t ramp = CelRampTexture(mesh);
    float light[4];
    if (ramp == 0 || !CelLightInModel(r3d, model, light)) return 0;
    if (r3d.blended.size() < static_cast<size_t>(count)) r3d.blended.resize(static_cast<size_t>(count));
    MeshVertex* lit = r3d.blended.data();
    if (records != lit) std::memcpy(lit, records, static_cast<size_t>(count) * sizeof(MeshVertex));
    LightCelVertices(lit, count, light, mesh.celRowStep);

    PlatformGLBindTextureOn(0, ramp, false);
    PlatformGLTextureScale(0, 1, 1);
    BindSlotOnUnit(1, r3d.textureA, r3d.textureParameter != 0);
    const bool lighting = r3d.lightMask != 0;
    SetGLFlag(GLFlag::Lighting, false);
    float colour[4];
    ColourValueToFloats(r3d.celColour, 1, colour);
    PlatformGLColour(colour[0], colour[1], colour[2], colour[3]);
    const GLRecordLayout layout{kStride, kPositionAt, -1, -1, kCelCoordAt, kTexCoordAt};
    PlatformGLDrawRecords(lit, count, layout);
    SetGLFlag(GLFlag::Lighting, lighting);
    RestoreWhite();
    BindSlotOnUnit(0, r3d.textureA, r3d.textureParameter != 0);
    BindSlotOnUnit(1, r3d.textureB, r3d.textureParameter != 0);
    ForgetBoundTexture();
    return count / 3;
}

int32_t DrawMesh(Virazuze3D& r3d, MeshObject& mesh, const Matrix4& model, double a, double b, double t,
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
    if (r3d.celShading) return DrawCelShaded(r3d, mesh, model, records, count);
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
    ModelSlot& slot = Models().slots[model];
    if (!slot.loaded || slot.meshes.count == 0 || !Enter3DMode()) return 0;
    RefreshLights();
    const Matrix4& placement = CurrentModelMatrix();
    PlatformGLLoadModelView(MultiplyMatrix(Scene().view, placement).m);
    if (!slot.scene) return DrawMesh(*r3d, slot.meshes[0], placement, frameA, frameB, t, range);
    // A scene's meshes bring their own textures: texture A and B by number
    // into the slot's list, a number outside it (or -1) none.
    int32_t drawn = 0;
    auto sceneTexture = [&slot](int32_t number) {
        return number >= 0 && number < slot.textures.count ? slot.textures[number] : 0u;
    };
    for (MeshObject& mesh : slot.meshes) {
        for (int32_t unit = 0; unit < 2; ++unit) {
            PlatformGLBindTextureOn(unit, sceneTexture(unit == 0 ? mesh.textureA : mesh.textureB), false);
            PlatformGLTextureScale(unit, 1, 1);
        }
        drawn += DrawMesh(*r3d, mesh, placement, frameA, frameB, t, range);
    }
    ForgetBoundTexture();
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
    ShaderSelectTextureUnits();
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
