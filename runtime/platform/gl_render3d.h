// The OpenGL operations of 3D drawing, in plain types: matrices, depth and
// culling, the fixed-function lights and fog, texture units and coordinate
// generation, and vertex records submitted as client-side arrays. Every call
// needs the main window's context to be current.
#pragma once

#include <cstdint>

void PlatformGLMultModelView(const float matrix[16]);

enum class GLDepthTest { Less, Equal, LessOrEqual };
void PlatformGLDepthFunction(GLDepthTest test);
void PlatformGLDepthWrite(bool on);
// Which faces are the front: anticlockwise (the GL's default) or clockwise.
// Culling removes the back faces.
void PlatformGLFrontFaces(bool clockwise);
void PlatformGLLineWidth(float width);
void PlatformGLPointSize(float size);
// The fog and perspective hints at their nicest; one-sided lighting.
void PlatformGLSceneHints();

// Light n (0 to 7): diffuse colour, specular colour, position (w = 0: a direction), spot cut-off
// in degrees (180: none) and spot direction. The position is taken through
// the current model-view matrix, as the GL does.
struct GLLightSetup {
    float diffuse[4];
    float specular[4];
    float position[4];
    float spotCutoff;
    float spotDirection[3];
};
void PlatformGLLightOn(int32_t light, const GLLightSetup& setup);
void PlatformGLLightOff(int32_t light);
// Colour material on, tracking the diffuse reflection only; the ambient
// reflection is the GL's default 0.2.
void PlatformGLTrackDiffuse();

void PlatformGLFogLinear(float start, float end, const float colour[4]);
void PlatformGLFogExponential(float density, const float colour[4]);

// Texture unit 0 or 1: binds the texture, modulating the colour, made to
// repeat in both directions when asked (0: texturing off on that unit). The
// first unit is active again afterwards.
void PlatformGLBindTextureOn(int32_t unit, uint32_t texture, bool repeat);
// Sphere-map generation of s and t on texture unit 0, on or off.
void PlatformGLSphereMapping(bool on);
// Wrapping of the bound texture in s and t separately.
void PlatformGLTextureWrap(bool repeatS, bool repeatT);

// Vertex records of any layout submitted as client-side arrays and drawn as
// separate triangles. Offsets are in bytes from the start of a record; a
// negative offset leaves that array out (the current normal, colour or
// coordinates apply).
struct GLRecordLayout {
    int32_t stride;
    int32_t position;       // 3 floats
    int32_t normal;         // 3 floats
    int32_t colour;         // 4 floats
    int32_t texCoord;       // 2 floats, for both texture units
    int32_t secondTexCoord; // 2 floats for unit 1 only; negative: unit 1 uses texCoord
};
void PlatformGLDrawRecords(const void* records, int32_t count, const GLRecordLayout& layout);

// The same from a vertex buffer object made once (static data).
uint32_t PlatformGLMakeVertexBuffer(const void* records, int64_t bytes);
void PlatformGLDeleteVertexBuffer(uint32_t buffer);
void PlatformGLDrawBufferRecords(uint32_t buffer, int32_t count, const GLRecordLayout& layout);

// Lines, line strips or points in space (x, y, z floats) in one colour.
enum class GLLines { Lines, Strip, Loop, Points };
void PlatformGLDrawLines3D(GLLines kind, const float* points, int32_t count, const float colour[4]);

// What 3D drawing may leave behind that 2D drawing does not expect: the second
// texture unit, coordinate generation and the texture matrices, line width and
// point size, the depth mask and function, anticlockwise front faces.
void PlatformGLLeave3D();
// Scales texture coordinates of a unit (0 or 1) through its texture matrix.
void PlatformGLTextureScale(int32_t unit, float s, float t);
