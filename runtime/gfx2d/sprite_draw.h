// Drawing sprites: at their own size, stretched, zoomed, turned (positive
// angles anticlockwise) and scaled, and single animation frames. Positions
// are screen pixels of the sprite's top-left corner.
#pragma once

#include <cstdint>

void SpriteDraw(int32_t slot, int32_t x, int32_t y);
void SpriteDrawStretched(int32_t slot, int32_t x, int32_t y, int32_t width, int32_t height);
// Scaled about the sprite's centre.
void SpriteDrawZoomed(int32_t slot, int32_t x, int32_t y, double zoomX, double zoomY);
// Turned by angle degrees about the sprite's centre.
void SpriteDrawTurned(int32_t slot, int32_t x, int32_t y, double angle);
void SpriteDrawTurnedScaled(int32_t slot, int32_t x, int32_t y, double angle, double zoom);
// Frames lie left to right, top to bottom; a sprite without a frame size draws nothing.
void SpriteDrawFrame(int32_t slot, int32_t frame, int32_t x, int32_t y);
void SpriteDrawFrameStretched(int32_t slot, int32_t frame, int32_t x, int32_t y, int32_t width, int32_t height);
void SpriteDrawFrameTurnedScaled(int32_t slot, int32_t frame, int32_t x, int32_t y, double angle, double zoom);

// Where a frame lies in its sprite: column and row, in frames.
struct FramePlace {
    int32_t column = 0, row = 0;
};
FramePlace FramePosition(int32_t imageWidth, int32_t frameWidth, int32_t frame);
