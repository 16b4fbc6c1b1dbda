/*
 * Translates the plain enums and structs of the drawing interface into fixed-function OpenGL
 * calls, mostly one GL call per function. Small switch helpers map enum values to GL constants,
 * each with a fallback for values outside its cases. Uploads and reads set the pixel-store state
 * they rely on before transferring. Draw functions enable only the client arrays they need and
 * disable them afterwards. Framebuffer creation restores whatever framebuffer was bound before it.
 */
#include "runtime/platform/gl_render.h"

#include <epoxy/gl.h>

namespace {

// Count marks the end of the enum and names no capability; it and any value outside the cases fall
// through to GL_BLEND.
GLenum FlagName(GLFlag flag) {
    switch (flag) {
        case GLFlag::Blend: return GL_BLEND;
        case GLFlag::AlphaTest: return GL_ALPHA_TEST;
        case GLFlag::Texture2D: return GL_TEXTURE_2D;
        case GLFlag::Dither: return GL_DITHER;
        case GLFlag::DepthTest: return GL_DEPTH_TEST;
        case GLFlag::CullFace: return GL_CULL_FACE;
        case GLFlag::Fog: return GL_FOG;
        case GLFlag::LineSmooth: return GL_LINE_SMOOTH;
        case GLFlag::PointSmooth: return GL_POINT_SMOOTH;
        case GLFlag::StencilTest: return GL_STENCIL_TEST;
        case GLFlag::Normalize: return GL_NORMALIZE;
        case GLFlag::Lighting: return GL_LIGHTING;
        case GLFlag::ColorMaterial: return GL_COLOR_MATERIAL;
        case GLFlag::PolygonSmooth: return GL_POLYGON_SMOOTH;
        case GLFlag::PolygonOffsetPoint: return GL_POLYGON_OFFSET_POINT;
        case GLFlag::AutoNormal: return GL_AUTO_NORMAL;
        case GLFlag::Count: break;
    }
    return GL_BLEND;
}

GLint FilterName(GLFilter filter) {
    switch (filter) {
        case GLFilter::Nearest: return GL_NEAREST;
        case GLFilter::Linear: return GL_LINEAR;
        case GLFilter::LinearMipmapLinear: return GL_LINEAR_MIPMAP_LINEAR;
    }
    return GL_LINEAR;
}

GLenum PrimitiveName(GLPrimitive primitive) {
    switch (primitive) {
        case GLPrimitive::Points: return GL_POINTS;
        case GLPrimitive::Lines: return GL_LINES;
        case GLPrimitive::Triangles: return GL_TRIANGLES;
        case GLPrimitive::TriangleStrip: return GL_TRIANGLE_STRIP;
        case GLPrimitive::TriangleFan: return GL_TRIANGLE_FAN;
        case GLPrimitive::Quads: return GL_QUADS;
    }
    return GL_POINTS;
}

// The function-local static is evaluated once, at the first call, so a GL context must be current
// then; later calls reuse that answer.
bool HasMultitexture() {
    static const bool has = epoxy_has_gl_extension("GL_ARB_multitexture");
    return has;
}

// Resets every unpack setting an earlier upload may have changed. With RGBA8 source rows of 4
// bytes a texel, alignment 4 never pads a row, so each row follows the previous one directly.
void PackedUnpacking() {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
}

}  // namespace

void PlatformGLSetFlag(GLFlag flag, bool on) {
    if (on) {
        glEnable(FlagName(flag));
    } else {
        glDisable(FlagName(flag));
    }
}

void PlatformGLBlendMode(GLBlend blend) {
    glBlendFunc(GL_SRC_ALPHA, blend == GLBlend::Additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
}

void PlatformGLAlphaReference(float reference) { glAlphaFunc(GL_GREATER, reference); }

void PlatformGLColour(float red, float green, float blue, float alpha) { glColor4f(red, green, blue, alpha); }

void PlatformGLSmoothShading(bool smooth) { glShadeModel(smooth ? GL_SMOOTH : GL_FLAT); }

void PlatformGLDefaultHints() {
    glFrontFace(GL_CCW);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
}

uint32_t PlatformGLNewTexture() {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    return texture;
}

void PlatformGLDeleteTexture(uint32_t texture) {
    const GLuint name = texture;
    if (name != 0) glDeleteTextures(1, &name);
}

bool PlatformGLIsTexture(uint32_t texture) { return texture != 0 && glIsTexture(texture) == GL_TRUE; }

void PlatformGLBindTexture(uint32_t texture) { glBindTexture(GL_TEXTURE_2D, texture); }

// There is nothing to do without GL_ARB_multitexture, since there is then a single unit. Otherwise
// unit 1's texturing is switched off, and both the server and the client active unit are set back
// to 0, so following binds and coordinate arrays address unit 0.
void PlatformGLUseFirstTextureUnit() {
    if (!HasMultitexture()) return;
    glActiveTextureARB(GL_TEXTURE1_ARB);
    glDisable(GL_TEXTURE_2D);
    glActiveTextureARB(GL_TEXTURE0_ARB);
    glClientActiveTextureARB(GL_TEXTURE0_ARB);
}

void PlatformGLTextureFilter(GLFilter magnify, GLFilter minify) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, FilterName(magnify));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, FilterName(minify));
}

void PlatformGLTextureRepeat(bool repeat) {
    const GLint mode = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, mode);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, mode);
}

void PlatformGLTextureImage(int32_t level, int32_t width, int32_t height, const uint8_t* pixels, bool bgra) {
    PackedUnpacking();
    glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, width, height, 0, bgra ? GL_BGRA : GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels);
}

void PlatformGLCopyIntoTexture(int32_t toX, int32_t toY, int32_t x, int32_t y, int32_t width, int32_t height) {
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, toX, toY, x, y, width, height);
}

void PlatformGLReadTextureAlpha(uint8_t* out) {
    // Alpha rows are one byte a texel, so alignment 1 keeps them unpadded: a texture 3 texels wide
    // gives 3-byte rows rather than 4. The default of 4 is put back afterwards for the other
    // reads.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_ALPHA, GL_UNSIGNED_BYTE, out);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
}

void PlatformGLReadTexture(uint8_t* out) {
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out);
}

void PlatformGLReadPixels(int32_t x, int32_t y, int32_t width, int32_t height, bool bgra, uint8_t* out) {
    // Row length 0 makes each row exactly width pixels long, and at 4 bytes a pixel alignment 4
    // adds no padding, so out needs width * height * 4 bytes.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadPixels(x, y, width, height, bgra ? GL_BGRA : GL_RGBA, GL_UNSIGNED_BYTE, out);
}

int32_t PlatformGLAlphaBits() {
    GLint bits = 0;
    glGetIntegerv(GL_ALPHA_BITS, &bits);
    return bits;
}

void PlatformGLLoadProjection(const float matrix[16]) {
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(matrix);
    // The mode is switched back to the model-view matrix after loading, so the translate, rotate,
    // push and pop calls that follow act on the model-view stack.
    glMatrixMode(GL_MODELVIEW);
}

void PlatformGLLoadModelView(const float matrix[16]) {
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(matrix);
}

void PlatformGLPushModelView() {
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
}

void PlatformGLPopModelView() {
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void PlatformGLTranslate(float x, float y, float z) { glTranslatef(x, y, z); }

void PlatformGLRotate(float degrees, float x, float y, float z) { glRotatef(degrees, x, y, z); }

void PlatformGLDraw(GLPrimitive primitive, const GLVertex2D* vertices, int32_t count, bool textured, bool coloured) {
    // With no vertices the function returns before touching the array or any client state.
    if (count <= 0) return;
    // Every attribute is read from the same interleaved GLVertex2D records: the stride is the
    // struct size, and each pointer starts at that field of the first vertex.
    const GLsizei stride = sizeof(GLVertex2D);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, stride, &vertices[0].x);
    if (textured) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, stride, &vertices[0].s);
    }
    if (coloured) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(4, GL_UNSIGNED_BYTE, stride, &vertices[0].red);
    }
    glDrawArrays(PrimitiveName(primitive), 0, count);
    // Client arrays are switched off again, so a later draw that does not ask for colours or
    // coordinates is not fed these stale pointers.
    if (coloured) glDisableClientState(GL_COLOR_ARRAY);
    if (textured) glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

void PlatformGLDrawTextured(GLPrimitive primitive, const float* vertices, int32_t count) {
    if (count <= 0) return;
    // Each vertex is five floats, a stride of 20 bytes, with the position at offset 0 and the
    // texture coordinates three floats in.
    const GLsizei stride = 5 * sizeof(float);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, stride, vertices);
    glTexCoordPointer(2, GL_FLOAT, stride, vertices + 3);
    glDrawArrays(PrimitiveName(primitive), 0, count);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

void PlatformGLDrawEach(GLPrimitive primitive, const GLVertex2D* vertices, int32_t count, bool textured) {
    glBegin(PrimitiveName(primitive));
    for (int32_t i = 0; i < count; ++i) {
        if (textured) glTexCoord2f(vertices[i].s, vertices[i].t);
        glVertex2f(vertices[i].x, vertices[i].y);
    }
    glEnd();
}

void PlatformGLFinish() { glFinish(); }

uint32_t PlatformGLCurrentFramebuffer() {
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
    // This is 0 when the window's own framebuffer is bound.
    return static_cast<uint32_t>(bound);
}

void PlatformGLBindFramebuffer(uint32_t framebuffer) { glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer); }

bool PlatformGLMakeFramebuffer(uint32_t texture, int32_t width, int32_t height, bool withDepth,
                               void (*depthRefused)(int32_t bits), GLFramebuffer& made, uint32_t& status) {
    made = GLFramebuffer{};
    status = 0;
    // Without the extension nothing is created; made stays zeroed and status stays 0.
    if (!epoxy_has_gl_extension("GL_EXT_framebuffer_object")) return false;
    // The current binding is saved so it can be restored whether or not the new framebuffer turns
    // out complete.
    const uint32_t previous = PlatformGLCurrentFramebuffer();
    glGenFramebuffersEXT(1, &made.framebuffer);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, made.framebuffer);
    if (withDepth) {
        glGenRenderbuffersEXT(1, &made.depth);
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, made.depth);
        // Pending errors are drained first, so that only an error raised by the storage call below
        // is taken as a refusal.
        while (glGetError() != GL_NO_ERROR) {
        }
        const struct {
            GLenum format;
            int32_t bits;
        } depths[] = {{GL_DEPTH_COMPONENT24, 24}, {GL_DEPTH_COMPONENT32, 32}, {GL_DEPTH_COMPONENT16, 16}};
        for (const auto& depth : depths) {
            glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, depth.format, width, height);
            // Only GL_INVALID_ENUM counts as a refused format; success or any other error stops
            // the search. For example, if 24 is refused, 24 is reported and 32 is tried. If 32 is
            // also refused, 32 is reported, and 16 is then kept without a check or a report.
            if (glGetError() != GL_INVALID_ENUM || depth.bits == 16) break;
            if (depthRefused != nullptr) depthRefused(depth.bits);
        }
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, made.depth);
    }
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, texture, 0);
    status = glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, previous);
    if (status == GL_FRAMEBUFFER_COMPLETE_EXT) return true;
    // An incomplete framebuffer is deleted, which also zeroes made, so the caller is left with
    // only status.
    PlatformGLDeleteFramebuffer(made);
    return false;
}

void PlatformGLDeleteFramebuffer(GLFramebuffer& framebuffer) {
    if (framebuffer.depth != 0) glDeleteRenderbuffersEXT(1, &framebuffer.depth);
    if (framebuffer.framebuffer != 0) glDeleteFramebuffersEXT(1, &framebuffer.framebuffer);
    framebuffer = GLFramebuffer{};
}
