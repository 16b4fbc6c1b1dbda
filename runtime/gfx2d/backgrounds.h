// The frame buffer into sprites and backgrounds, and what is drawn under every
// new frame: the clear colour, or background slot 0.
#pragma once

#include <cstdint>

class OpenGLVirazuze;

// Copies a rectangle of the screen (from its top-left) into the slot, upright
// whatever the orientation; pixels of the colour key become transparent
// (the frame buffer has no alpha of its own). Returns 1.
int32_t SpriteFromScreen(int32_t slot, int32_t x, int32_t y, int32_t width, int32_t height);
// Copies the whole screen into background slot 0, in square tiles.
void BackgroundFromScreen();
// Colour 0x00BBGGRR: empties background slot 0, makes the colour the
// per-frame clear colour and clears at once; -1 switches the per-frame clear off.
void SetClearColour(int32_t colour);
// After a presented frame: background slot 0 when it holds tiles, else the
// clear (colour when the per-frame clear is on, depth when one is pending).
void ClearForNextFrame(OpenGLVirazuze& renderer);
// Empties a background slot.
void ClearBackgroundSlot(int32_t background);
// Draws a background slot's tiles from the screen's top-left corner.
void DrawBackground(int32_t background);
