// The cel-shading ramp of a mesh: one row per colour of its colour table, one
// column per step of light from dark to full, each texel the colour darkened
// by the shade table. Drawing looks a vertex's colour and light up in it, so
// that light falls off in hard bands.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/gfx2d/image_buffer.h"
#include "runtime/gfx3d/mesh_object.h"
#include "runtime/values/basic_array.h"

// The shades from dark to full (0 to 255); 16 steps unless a program set its own.
const std::vector<uint8_t>& CelShades();
// A program's own shades: one element per step, each held to 0 .. 255; an
// empty array puts the 16 standard steps back. Meshes keep the ramps they
// have made.
void SetCelShades(const BasicArray<int32_t>& shades);

// The ramp's pixels for a colour table: rows the smallest power of two not
// below the table's size (the size itself beyond 32767), columns 64, doubled
// up to 4 per shade or 512. rowStep is 1 / rows. False when no memory can be had.
bool MakeCelRamp(const GrowArray<uint32_t>& colourTable, const std::vector<uint8_t>& shades, ImageBuffer& ramp,
                 float& rowStep);
