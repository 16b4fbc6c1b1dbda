// GLSL shader and program objects in plain types: the GL 2.0 entry points
// (libepoxy falls back to the ARB shader-object ones where only those exist).
// Object names are the GL's own numbers, 0 for none. Every call needs the main
// window's context to be current; whether the context offers shaders at all
// is the renderer's capability (GLCapabilities::shaderObjects).
#pragma once

#include <cstdint>
#include <string>

enum class GLShaderStage { Vertex, Fragment };

uint32_t PlatformGLCreateShader(GLShaderStage stage);
uint32_t PlatformGLCreateProgram();
// Name 0 is ignored. A program still current is deleted once it is no longer used.
void PlatformGLDeleteShader(uint32_t shader);
void PlatformGLDeleteProgram(uint32_t program);
// The source as bytes with their length (no terminator needed, none looked for).
void PlatformGLShaderSource(uint32_t shader, const char* text, int32_t length);
// Compiles, and answers the compile status.
bool PlatformGLCompileShader(uint32_t shader);
void PlatformGLAttachShader(uint32_t program, uint32_t shader);
// Links, and answers the link status.
bool PlatformGLLinkProgram(uint32_t program);
// The info logs of the last compile or link ("" when there is none).
std::string PlatformGLShaderLog(uint32_t shader);
std::string PlatformGLProgramLog(uint32_t program);
// Whether the name is a live shader or program object.
bool PlatformGLIsShader(uint32_t name);
bool PlatformGLIsProgram(uint32_t name);

// Program 0 is the fixed-function pipeline.
void PlatformGLUseProgram(uint32_t program);
// Locations of the program's active uniforms and attributes; -1 when the name
// is none of them.
int32_t PlatformGLUniformLocation(uint32_t program, const char* name);
int32_t PlatformGLAttributeLocation(uint32_t program, const char* name);
// Uniforms of the current program.
void PlatformGLUniformFloat(int32_t location, float value);
void PlatformGLUniformInt(int32_t location, int32_t value);
// The current value of a generic vertex attribute.
void PlatformGLVertexAttributeFloat(int32_t location, float value);
