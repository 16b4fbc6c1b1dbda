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
#include "runtime/gfx3d/scene_math.h"
#include "runtime/platform/gl_render3d.h"

struct ShaderTable;

class Virazuze3D {
public:
    // Lights in world coordinates; the GL takes them through the view, so they
    // are given to it again whenever the camera has moved.
    uint8_t lightMask = 0;  // bit n: light n on
    GLLightSetup lights[8] = {};
    Matrix4 lightsView{};      // the view the GL last took the lights through
    bool lightsCurrent = false;

    bool sphereMapping = false;
    bool celShading = false;
    int32_t celMode = 0;  // 1 to 3 while cel shading
    int32_t celColour = 0;
    float celPosition[3] = {0, 0, 0};

    bool fogEnabled = false;

    int32_t culling = -1;  // 0 off, 1 clockwise fronts, -1 anticlockwise fronts

    int32_t textureA = -1, textureB = -1;  // texture slots for 3D drawing, -1 none
    int32_t textureParameter = 0;          // non-zero: the slots' mipmapped copies

    ShaderTable* shaders = nullptr;   // the 255 shader programs
    std::vector<MeshVertex> blended;  // one blended frame, reused
};

// A colour value 0x00BBGGRR as red, green, blue from 0 to 1 and the alpha given.
inline void ColourValueToFloats(int32_t colour, float alpha, float out[4]) {
    out[0] = static_cast<float>(colour & 0xFF) / 255.0f;
    out[1] = static_cast<float>((colour >> 8) & 0xFF) / 255.0f;
    out[2] = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
    out[3] = alpha;
}

// Colour material on for lit drawing, tracking the diffuse colour (through
// the 2D state's flag cache).
void TrackDiffuseColour();

// Makes the 3D renderer (program start, after the 2D drawing object).
Virazuze3D& Start3D();
// The 3D renderer, or null before the program start made it (no window).
Virazuze3D* Renderer3D();
// Frees its GL objects; called by the renderer's end step while the context is current.
void Release3D();
