// The 3D renderer: what 3D drawing keeps between commands beyond the scene's
// matrices (runtime/gfx3d/scene_state.h) and the models (model_store.h):
// lights, fog, culling, the 3D textures, the shader programs and the scratch
// space of blended frames. Made at program start right after the 2D drawing
// object; its GL objects go in the renderer's end step while the context is
// still current.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/gfx3d/mesh_object.h"

struct ShaderTable;

class Virazuze3D {
public:
    uint8_t lightMask = 0;  // bit n: light n on
    bool sphereMapping = false;
    bool celShading = false;
    int32_t celMode = 0;  // 1 to 3 while cel shading
    int32_t celColour = 0;
    float celPosition[3] = {0, 0, 0};
    int32_t autoNormalMode = 0;  // 0 keep, 1 flat, 2 smooth
    bool fogEnabled = false;
    int32_t culling = 1;  // 0 off, 1 clockwise fronts, -1 anticlockwise fronts

    int32_t textureA = -1, textureB = -1;  // texture slots for 3D drawing, -1 none
    int32_t textureParameter = 0;

    ShaderTable* shaders = nullptr;  // the 255 shader programs
    std::vector<MeshVertex> blended;  // one blended frame, reused
};

// Makes the 3D renderer (program start, after the 2D drawing object).
Virazuze3D& Start3D();
// The 3D renderer, or null before the program start made it (no window).
Virazuze3D* Renderer3D();
// Frees its GL objects; called by the renderer's end step while the context is current.
void Release3D();
