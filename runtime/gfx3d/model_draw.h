// Drawing models of the model store with blending between two animation
// frames, and the textures that 3D drawing uses.
#pragma once

#include <cstdint>

// Draws a model slot where the current transform places it: a scene slot
// every mesh with its own textures, any other slot its first mesh with the
// current 3D textures. Frames and weight as ChooseFrames says. Returns the
// number of triangles drawn (0 for an empty slot or a model out of view).
int32_t DrawModel(int32_t model, double frameA, double frameB, double t, bool range);

// The commands of generated code: they bind the current 3D textures first.
int32_t DrawModelBlend(int32_t model, int32_t frameA, int32_t frameB, double t, int32_t range);
int32_t DrawModelFrame(int32_t model, int32_t frame);

// The sprite slots whose textures 3D drawing uses on texture units 0 and 1
// (-1: none); a model's texture coordinates 0 to 1 span the slot's image.
void SetTextures3D(int32_t textureA, int32_t textureB);
// Non-zero: the slots' mipmapped copies are used.
void SetTexture3DParameter(int32_t parameter);
// No textures, plain copies.
void ResetTextures3D();
