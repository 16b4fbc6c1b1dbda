// From vertex streams to drawable triangles: every frame's stream (separate
// triangles, strips and fans, switched by marker records) becomes a list of
// three corners per triangle, and each frame gets its bounding sphere.
#pragma once

#include "runtime/gfx3d/mesh_object.h"

// Primitive mode of the stream records that follow a marker.
enum class StreamMode { Triangles, Strip, Fan };

// Fills every frame's triangle list (each frame starts with separate
// triangles) and sets the has-colours flag. A record is a marker when its
// colour-table entry is one. False when a list cannot be allocated; that list
// is then empty.
bool BuildTriangleLists(MeshObject& mesh);

// Per frame: the centre is the mean of the triangle corners (counted with
// repetition), the radius the largest distance from it to a corner. A frame
// without triangles gets radius 0 and centre (0, 0, 0).
void ComputeFrameBounds(MeshObject& mesh);

// What a loaded or built mesh goes through before it is used: the triangle
// lists, each frame's stream freed once its list is made (drawing, collision
// and the queries read only the lists; a stream holds as many 92-byte records
// again), then the bounds. False as BuildTriangleLists.
bool FinishMeshFrames(MeshObject& mesh);
