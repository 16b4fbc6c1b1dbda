// The fixed-function lights and fog of 3D drawing.
#pragma once

#include <cstdint>

// Light id & 7 in a colour (0x00BBGGRR): cut-off 0 switches it off; 180 makes
// a directional light shining along the direction; above 90 a point light at
// the position; up to 90 a spot light with that cut-off. Position and
// direction all zero: a light from +z. Negative ids also set the cel-shading
// light (mode 1 for -1, 3 for -3, 2 for the others). Positions are world
// coordinates. With the 3D debug flag, a marker shows the light.
void SetLight(int32_t id, int32_t colour, float x, float y, float z, float dx, float dy, float dz, float cutoff);

// Colour -1: no fog. Exponential: density first; linear: start and end, both
// 0 meaning the near and far planes of the scene.
void SetFog(int32_t colour, int32_t exponential, float startOrDensity, float end);

// Gives the GL the lights again when the camera has moved since it last took
// them (the GL keeps light positions in eye coordinates).
void RefreshLights();
