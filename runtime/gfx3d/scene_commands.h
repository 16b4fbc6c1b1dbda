// Starting a frame's 3D drawing: projection, viewport and the standard 3D
// render state; culling and the depth buffer.
#pragma once

#include <cstdint>

// The projection for the current viewport (a frustum for fov > 0, an
// orthographic box otherwise; values that make none keep the previous one),
// the camera reset to look from the origin down -z, the 3D render state
// (depth test, back faces culled, smooth shading; lights, fog, sphere mapping
// and cel shading off), and the depth buffer cleared with the next frame.
void BeginScene3D(double nearPlane, double farPlane, double fov);
// 0: no culling; positive: clockwise faces are the front; negative: anticlockwise.
void SetCulling(int32_t mode);
void ClearDepth();
// Turns 3D drawing's sphere-mapped texture coordinates on or off.
void SetSphereMapping(int32_t on);

// The GL state of 3D drawing, given back after 2D drawing took the GL over.
// False when there is nothing to draw into.
bool Enter3DMode();
