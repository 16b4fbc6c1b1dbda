// Normals worked out from a mesh's own triangles, for models built from code
// whose vertices carry none.
#pragma once

#include <cstdint>

#include "runtime/gfx3d/mesh_object.h"

enum class AutoNormals : int32_t { Keep = 0, Flat = 1, Smooth = 2 };

// The mode for models finished after this: the argument modulo 3 (negative
// values counted from the top, so -1 is Smooth).
void SetAutoNormals(int32_t mode);
AutoNormals AutoNormalMode();

// Over every frame's triangle list: Flat gives each corner its triangle's
// normal; Smooth gives each corner the mean of the normals (weighted by area)
// of all triangles of that frame meeting at its position. Triangles without
// area add nothing; a corner with nothing to go by keeps its normal.
void ComputeAutoNormals(MeshObject& mesh, AutoNormals mode);
