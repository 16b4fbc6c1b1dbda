// Shader programs: 255 numbered GLSL programs that replace the fixed-function
// pipeline while one is current, fed with float and integer uniforms and float
// attributes by name. The table hangs on the 3D renderer and is made with it.
// No command stops the program: failures are only told to a message sink and
// by ShaderLoad's result.
#pragma once

#include <cstdint>

#include "runtime/values/string_value.h"

inline constexpr int32_t kShaderCount = 255;  // numbers 0 to 254

struct ShaderEntry {
    uint32_t program = 0;  // GL names; 0: none
    uint32_t vertexShader = 0;
    uint32_t fragmentShader = 0;
};

struct ShaderTable {
    ShaderEntry entries[kShaderCount];
    int32_t current = -1;  // -1: the fixed-function pipeline
};

// Receives each message text (without a line end).
using ShaderSink = void (*)(const char* text);
// The sink of generated code's commands: the text and a line end to the
// debugger output, only while the scene's 3D debug flag is set.
void ShaderMessage(const char* text);

// Made with the 3D renderer; the release deletes every GL object (the
// context must still be current).
void StartShaders();
void ReleaseShaders();
// The table, or null without a 3D renderer.
const ShaderTable* Shaders();

// Builds program number from a vertex and a fragment shader file (read from
// disk or the data pack; an empty name: no shader of that kind). False for a
// number outside 0 to 254 (nothing touched), without shader support, or when a
// file cannot be read, a shader does not compile or the program does not link:
// the entry is then empty, every object made for it deleted. Reloading the
// current number makes the new program current (fixed function on failure).
bool ShaderLoad(int32_t number, TextView vertexFile, TextView fragmentFile, ShaderSink sink = ShaderMessage);
// Numbers 0 to 254 make that program current; any other number returns to the
// fixed-function pipeline.
void ShaderUse(int32_t number);
// Uniforms and attributes of the current program by name; nothing while no
// program is current. A name the program does not use is told to the sink.
void ShaderSetFloat(TextView name, float value, ShaderSink sink = ShaderMessage);
void ShaderSetInt(TextView name, int32_t value, ShaderSink sink = ShaderMessage);
void ShaderSetAttribute(TextView name, float value, ShaderSink sink = ShaderMessage);
// While a program is current, its samplers "TextureID1" and "TextureID2" read
// texture units 0 and 1 (the two textures of 3D drawing).
void ShaderSelectTextureUnits(ShaderSink sink = ShaderMessage);
