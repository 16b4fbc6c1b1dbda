// Collision and picking against the models of the model store: a sphere, a
// box or a ray (a whole line) tested against one animation frame of every
// mesh of a slot, where the current model matrix (scene_state.h) places the
// model in the world. Queries and results are in world coordinates and units,
// whatever the placement's scale or shear: the triangles are brought into the
// world for spheres and boxes, and rays go into the model's coordinates
// through the exact inverse (an affine map keeps a ray's parameter, so the
// distance stays in world units). The placement's last row counts as
// (0, 0, 0, 1).
//
// Nothing touches memory for a model number outside 0..4095 or a negative
// frame; a mesh without the frame gives no hit. Non-finite input, a negative
// radius or size, and a zero ray direction never hit.
#pragma once

#include <cstdint>

// Whether the sphere touches any triangle of the slot's frame (its surface:
// a sphere inside a closed model without touching it does not hit).
bool ModelHitsSphere(int32_t model, int32_t frame, float x, float y, float z, float radius);
// Whether the box touches any triangle. The box has its centre at (x, y, z) in
// the world and its sides along the model's axes as the placement turns them,
// sizeX by sizeY by sizeZ world units.
bool ModelHitsBox(int32_t model, int32_t frame, float x, float y, float z, float sizeX, float sizeY, float sizeZ);
// The distance from the origin along the (normalised) direction to the
// nearest triangle the line crosses in front, in world units; when none lies
// in front, the negative distance of the nearest one behind; 0 when the line
// crosses none.
float ModelRayHit(int32_t model, int32_t frame, float originX, float originY, float originZ, float directionX,
                  float directionY, float directionZ);
// The face that gave the last test's result, numbered across the slot's
// meshes as ModelGetFace numbers them; 0 after a test without a hit.
int32_t ModelLastHitFace();
