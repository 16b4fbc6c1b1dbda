// Drawing aids of the 3D scene: an axis cross, light markers, and the volumes
// that collision tests check.
#pragma once

#include <cstdint>

// An axis cross at the point in the current model's coordinates: each axis 20
// units long with an arrow head, x red, y green, z blue.
void DrawAxes(float x, float y, float z);
// A point marker at a light's position (world coordinates), and for a spot
// light a line 500 units along its direction.
void DrawLightMarker(const float position[3], const float* direction, int32_t markerColour, int32_t lineColour);
// Lines in world coordinates in one colour (0x00BBGGRR) and width.
void DrawWorldLines(const float* points, int32_t count, bool strip, int32_t colour, float width);
