// 2D primitives in screen pixels: points, lines, filled rectangles, the
// vertex batch, and reading one pixel of the screen. Colours are 0x00BBGGRR;
// the colour key draws with alpha 0.
#pragma once

#include <cstdint>

// Starts a vertex batch on a sprite's texture (-1: none); mode 0 triangle fan,
// 1 separate triangles, 2 triangle strip.
void PolyBegin(int32_t slot, int32_t mode);
// Adds a vertex; texel positions are image pixels from the top-left.
void PolyVertex(double x, double y, double texelX, double texelY, int32_t colour);
// Starts a new strip within the batch (zero-area triangles join them).
void PolyJoin();
// Draws the batch; it stays and can be drawn again until the next PolyBegin.
void PolyEnd();

void DrawPoint(int32_t x, int32_t y, int32_t colour);
// A line including both end pixels.
void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour);
// Negative sizes count back from x (or y): width -10 at 100 covers 91 to 100.
void DrawFilledRect(int32_t x, int32_t y, int32_t width, int32_t height, int32_t colour);
// The colour of a pixel of the screen (or of the current off-screen target).
int32_t ReadScreenPixel(int32_t x, int32_t y);

// Draws four corners (x, y, s, t) as a triangle fan with the texture clamped
// to its edges: the quad drawer of sprites and rectangles.
void DrawQuad(const float corners[4][4]);
