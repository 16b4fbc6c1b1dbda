// The OpenGL operations the 2D and 3D drawing code is built from, in plain
// types: textures, enable flags, blending, matrices, vertex arrays, pixel
// reads and framebuffer objects. Every call needs the main window's context
// to be current. Texture and framebuffer names are the GL's own numbers.
#pragma once

#include <cstdint>

// Capabilities switched on and off (the drawing code caches their state).
enum class GLFlag {
    Blend, AlphaTest, Texture2D, Dither, DepthTest, CullFace, Fog, LineSmooth, PointSmooth, StencilTest,
    Normalize, Lighting, ColorMaterial, PolygonSmooth, PolygonOffsetPoint, AutoNormal, Count
};
void PlatformGLSetFlag(GLFlag flag, bool on);

enum class GLBlend { Normal, Additive };  // (source alpha, 1 - source alpha) / (source alpha, 1)
void PlatformGLBlendMode(GLBlend blend);
// Fragments pass when their alpha is greater than the reference.
void PlatformGLAlphaReference(float reference);
void PlatformGLColour(float red, float green, float blue, float alpha);
void PlatformGLSmoothShading(bool smooth);
// The fixed state of 2D drawing: anticlockwise front faces, the nicest
// perspective and polygon-smoothing hints.
void PlatformGLDefaultHints();

// Textures (unit 0 unless said otherwise).
uint32_t PlatformGLNewTexture();
void PlatformGLDeleteTexture(uint32_t texture);
bool PlatformGLIsTexture(uint32_t texture);  // a live texture name
void PlatformGLBindTexture(uint32_t texture);
// Switches the second texture unit off and makes the first active again
// (when the context has several units).
void PlatformGLUseFirstTextureUnit();
enum class GLFilter { Nearest, Linear, LinearMipmapLinear };
void PlatformGLTextureFilter(GLFilter magnify, GLFilter minify);
void PlatformGLTextureRepeat(bool repeat);  // else clamp to the edge
// Uploads a level of the bound texture as RGBA8 (rows packed, 4-byte aligned);
// pixels may be null (contents undefined). bgra: the source bytes are B, G, R, A.
void PlatformGLTextureImage(int32_t level, int32_t width, int32_t height, const uint8_t* pixels, bool bgra);
// Copies a rectangle of the read buffer (from its bottom-left) into the bound
// texture's level 0 at (toX, toY).
void PlatformGLCopyIntoTexture(int32_t toX, int32_t toY, int32_t x, int32_t y, int32_t width, int32_t height);
// The bound texture's level 0: its alpha channel, one byte a texel.
void PlatformGLReadTextureAlpha(uint8_t* out);
// The bound texture's level 0 as RGBA, 4 bytes a texel, row 0 first.
void PlatformGLReadTexture(uint8_t* out);
// Reads a rectangle of the read buffer (from its bottom-left), 4 bytes a
// pixel, R, G, B, A or, with bgra, B, G, R, A.
void PlatformGLReadPixels(int32_t x, int32_t y, int32_t width, int32_t height, bool bgra, uint8_t* out);
int32_t PlatformGLAlphaBits();

// Matrices: the projection and the model-view stack.
void PlatformGLLoadProjection(const float matrix[16]);
void PlatformGLLoadModelView(const float matrix[16]);
void PlatformGLPushModelView();
void PlatformGLPopModelView();
void PlatformGLTranslate(float x, float y, float z);
void PlatformGLRotate(float degrees, float x, float y, float z);

// Vertex arrays: x, y in pixels; s, t texture coordinates; colours R, G, B, A.
struct GLVertex2D {
    float x, y;
    float s, t;
    uint8_t red, green, blue, alpha;
};
enum class GLPrimitive { Points, Lines, Triangles, TriangleStrip, TriangleFan, Quads };
// Draws count vertices; texture coordinates and colours are taken from the
// vertices only when asked for (else the bound texture state and the current
// colour apply).
void PlatformGLDraw(GLPrimitive primitive, const GLVertex2D* vertices, int32_t count, bool textured, bool coloured);
// Textured vertices in space, five floats each (x, y, z, s, t), drawn from
// the array with the current colour.
void PlatformGLDrawTextured(GLPrimitive primitive, const float* vertices, int32_t count);
// The same one vertex at a time (immediate mode): for single quads, which the
// driver gathers into one draw while no state changes in between.
void PlatformGLDrawEach(GLPrimitive primitive, const GLVertex2D* vertices, int32_t count, bool textured);
void PlatformGLFinish();

// Framebuffer objects (present when the context offers GL_EXT_framebuffer_object).
uint32_t PlatformGLCurrentFramebuffer();
void PlatformGLBindFramebuffer(uint32_t framebuffer);
// A framebuffer drawing into the texture (level 0), with a depth buffer of
// the texture's size when asked: 24 bits, else 32, else 16; each refusal is
// reported through depthRefused (bits asked for) before the next size is
// tried. Leaves the previous binding current. False (and *status the GL's
// completeness value) when the framebuffer is not complete; then nothing is kept.
struct GLFramebuffer {
    uint32_t framebuffer = 0;
    uint32_t depth = 0;
};
bool PlatformGLMakeFramebuffer(uint32_t texture, int32_t width, int32_t height, bool withDepth,
                               void (*depthRefused)(int32_t bits), GLFramebuffer& made, uint32_t& status);
void PlatformGLDeleteFramebuffer(GLFramebuffer& framebuffer);
