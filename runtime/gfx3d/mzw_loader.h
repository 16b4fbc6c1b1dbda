// The MZW model loader: the binary format in its float (2.0) and quantised
// (1.02 to below 2.0) versions, and models stored as MZWA text, all read into
// one MeshObject.
#pragma once

#include <cstdint>

#include "runtime/gfx3d/mesh_object.h"
#include "runtime/gfx3d/text_model_reader.h"
#include "runtime/values/string_value.h"

inline constexpr int32_t kMzwMagic = 13021975;  // bytes 17 B3 C6 00
inline constexpr double kMzwOldestVersion = 1.02;
inline constexpr double kMzwFloatVersion = 2.0;  // and the newest accepted
// colourIndex of a text model's records is one byte in the file format.
inline constexpr int32_t kTextModelColourLimit = 256;

// Clears the mesh, then loads the disk file or MemoryFile of that name: binary
// when it starts with the MZW magic, else as MZWA text. False when it cannot be
// opened (no log line) or is refused; a refusal writes "# read error\n" (or
// "# malloc error\n") and the name line to the diagnostics log and leaves the
// mesh cleared. Every count is checked against the bytes left before anything
// is allocated for it, and every index against its table.
bool LoadMzwFile(MeshObject& mesh, TextView name);

// Converts a read text model into the mesh's frames: per face a fan marker
// and one record per corner. False (the mesh cleared) when an index lies
// outside its list, a value is not finite, the faces use more than 256
// distinct colour values, or memory runs out.
bool BuildMeshFromText(const TextModel& model, MeshObject& mesh);

// Sets colour and the colour floats from a colour value 0x00BBGGRR; values
// from 0xFFFFFFFC up (the markers too) give opaque white.
void SetVertexColour(MeshVertex& vertex, uint32_t colour);

enum class ColourTableResult { Ok, TooMany, NoMemory };
// Rebuilds the colour table from the records of every frame's stream: the
// distinct colour values in order of first appearance; each record's
// colourIndex becomes its value's position. TooMany above `limit` values.
ColourTableResult RebuildColourTable(MeshObject& mesh, int64_t limit);

// The two lines of a refused load: the first line as given, then the name.
void LogLoadFailure(const char* firstLine, TextView name);
