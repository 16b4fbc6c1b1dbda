// The window side of the model store's scene textures: it fills the hooks
// through which the core uploads decoded images as GL textures and deletes
// them, and gives the colour key of image loads. Made with the 3D renderer.
#pragma once

#include <cstdint>

struct ImageBuffer;

void StartModelTextures();
// Empties every model slot, deleting its textures while the context is still
// current, and takes the hooks back (without a context the core keeps no
// texture names).
void ReleaseModelTextures();

// A texture of the whole image at its own size, stored upside down as the
// texture store keeps images (texture row 0 is the image's bottom row), with
// linear filtering and repeating wrap; 0 when it cannot be made.
uint32_t UploadModelTexture(const ImageBuffer& image);
// Deletes textures; names 0 are skipped.
void DeleteModelTextures(const uint32_t* names, int32_t count);
