// Sprites from and to files and pixel arrays: loading images into slots
// (from disk or the data pack), pixel arrays (0xAABBGGRR elements), saving
// sprites and the screen, and background images.
#pragma once

#include <cstdint>

#include "runtime/values/basic_array.h"
#include "runtime/values/string_value.h"

struct ImageBuffer;

// Loads the file into the slot (emptied first; an empty name stops there).
// Last error 3 when the name does not resolve or no decoder takes the file.
void SpriteLoad(TextView name, int32_t slot);
// The same, the image turned into a normal map of its blue bytes.
void SpriteLoadNormalMap(TextView name, int32_t slot);
// SpriteLoad, then the frame size when the load succeeded.
void SpriteLoadFrames(TextView name, int32_t slot, int32_t frameWidth, int32_t frameHeight);
// Loads a file into a slot with a colour key: the shared path of sprites and fonts.
bool LoadFileIntoSlot(int32_t slot, TextView name, int32_t colourKey, bool normalMap);
// Decodes a resolved file as a load into the slot does (a font slot's takes
// BMP or PNG only), transparent colours filled when the file had no alpha.
bool DecodeFileForSlot(int32_t slot, TextView resolved, int32_t colourKey, ImageBuffer& image);

// A width x height image from the array's elements (0xAABBGGRR: R in the low
// byte); false, the slot as it was, unless the array holds exactly that many.
bool SpriteFromPixels(const BasicArray<int32_t>& pixels, int32_t slot, int32_t width, int32_t height);
// The slot's pixels into the array, resized to width x height; false for an empty slot.
bool SpriteToPixels(BasicArray<int32_t>& pixels, int32_t slot);
// The slot's image as it is held by the GL, rows top first.
bool ReadSlotPixels(int32_t slot, ImageBuffer& image);

// Writes the sprite (PNG, JPEG or BMP by the name's ending); last error 3 on failure.
void SaveSprite(TextView path, int32_t slot);
// Writes the screen as it stands (the frame being drawn); last error 3 on failure.
void SaveScreen(TextView path);

// Loads a file into background slot 0 (drawn under every frame) and draws it
// at once. Failure: last error 3, the slot empty and the clear colour black.
void BackgroundLoad(TextView name);
