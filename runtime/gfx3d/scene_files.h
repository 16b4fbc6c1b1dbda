// MZS scene files: one model slot of several meshes, each with its own two
// textures, described by a short settings document (first four bytes ";MZS")
// that names the texture images and the MZW files of the objects:
//   [textures] count=n, 1=file ... n=file
//   [objects]  count=m, 1=file ... m=file, 1ta=a, 1tb=b ... (textures 1-based)
// Free of GL: the window side uploads the textures through its hooks; without
// a window their names stay 0 and the meshes load all the same.
#pragma once

#include <cstdint>

#include "runtime/values/string_value.h"

// True when the source (a disk path or a MemoryFile name) starts with ";MZS".
bool IsSceneFile(TextView source);

// Empties the slot, then fills it from the scene in source (a disk path or an
// open MemoryFile name, parsed as it is). File names in the scene are relative
// to the folder of folderName, the name the program gave (source itself when
// empty; a MemoryFile name has no folder). Images are decoded with colourKey.
// Entries run from 1 to the highest numbered key present, held to the stated
// count and to the number of pairs in the section, so memory follows the file.
// A texture that cannot be read or decoded keeps name 0, an object that
// cannot be loaded stays an empty mesh, and a texture number outside the
// scene's textures means none (-1). True, with the slot loaded, for any
// valid model number.
bool LoadSceneFile(TextView source, int32_t model, int32_t colourKey, TextView folderName = "");
