/*
 * Adds the 3D scene state to the fixed-function GL calls: depth, culling, lights, fog, two texture
 * units, texture matrices, and vertex records drawn from client memory or from buffer objects.
 * Both record draw paths share one routine, which reads a layout of byte offsets and treats a
 * negative offset as an attribute the records lack. Functions that touch unit 1 select it only for
 * their own calls and set the active unit back to 0 afterwards. PlatformGLLeave3D undoes the 3D
 * settings so that 2D drawing finds the state it expects.
 */
#include "runtime/platform/gl_render3d.h"

#include <epoxy/gl.h>

#include <cstdint>

namespace {

bool HasMultitexture() {
    // Unit 1 is available either through the extension or because GL 1.3 made multitexturing core,
    // which libepoxy reports as version 13. The answer is cached on the first call, which must
    // have a current context.
    static const bool has = epoxy_has_gl_extension("GL_ARB_multitexture") || epoxy_gl_version() >= 13;
    return has;
}

void PointerTo(const void* records, int32_t offset, const void*& out) {
    // Offsets into a bound buffer are passed as pointers, as the GL wants them.
    out = records != nullptr ? static_cast<const char*>(records) + offset
                             : reinterpret_cast<const void*>(static_cast<uintptr_t>(offset));
}

// It is declared ahead so that both public draw paths can use it; the definition follows them.
void DrawRecords(const void* records, int32_t count, const GLRecordLayout& layout);

}  // namespace

void PlatformGLMultModelView(const float matrix[16]) {
    glMatrixMode(GL_MODELVIEW);
    glMultMatrixf(matrix);
}

void PlatformGLDepthFunction(GLDepthTest test) {
    switch (test) {
        case GLDepthTest::Less: glDepthFunc(GL_LESS); break;
        case GLDepthTest::Equal: glDepthFunc(GL_EQUAL); break;
        case GLDepthTest::LessOrEqual: glDepthFunc(GL_LEQUAL); break;
    }
}

void PlatformGLDepthWrite(bool on) { glDepthMask(on ? GL_TRUE : GL_FALSE); }

void PlatformGLFrontFaces(bool clockwise) {
    glFrontFace(clockwise ? GL_CW : GL_CCW);
    glCullFace(GL_BACK);
}

void PlatformGLLineWidth(float width) { glLineWidth(width); }

void PlatformGLPointSize(float size) { glPointSize(size); }

void PlatformGLSceneHints() {
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glHint(GL_FOG_HINT, GL_NICEST);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    glShadeModel(GL_SMOOTH);
}

void PlatformGLLightOn(int32_t light, const GLLightSetup& setup) {
    // Only the low three bits choose the light, so any index maps into GL_LIGHT0 to GL_LIGHT7; for
    // example, 9 becomes light 1.
    const GLenum name = GL_LIGHT0 + static_cast<GLenum>(light & 7);
    glEnable(name);
    glLightfv(name, GL_DIFFUSE, setup.diffuse);
    glLightfv(name, GL_SPECULAR, setup.specular);
    // The GL transforms the position by the model-view matrix current at this call, so the
    // caller's matrix must be set before the light is.
    glLightfv(name, GL_POSITION, setup.position);
    glLightf(name, GL_SPOT_CUTOFF, setup.spotCutoff);
    glLightfv(name, GL_SPOT_DIRECTION, setup.spotDirection);
}

void PlatformGLTrackDiffuse() {
    // Set before colour material is switched on, and the ambient put back
    // afterwards: switching it on with the GL's default mode would have copied
    // the current colour into the ambient reflection.
    static const GLfloat kAmbient[4] = {0.2f, 0.2f, 0.2f, 1};
    glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, kAmbient);
}

void PlatformGLLightOff(int32_t light) { glDisable(GL_LIGHT0 + static_cast<GLenum>(light & 7)); }

void PlatformGLFogLinear(float start, float end, const float colour[4]) {
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogf(GL_FOG_START, start);
    glFogf(GL_FOG_END, end);
    glFogfv(GL_FOG_COLOR, colour);
}

void PlatformGLFogExponential(float density, const float colour[4]) {
    glFogi(GL_FOG_MODE, GL_EXP);
    glFogf(GL_FOG_DENSITY, density);
    glFogfv(GL_FOG_COLOR, colour);
}

void PlatformGLBindTextureOn(int32_t unit, uint32_t texture, bool repeat) {
    // Any nonzero unit means unit 1. Without multitexturing that request is ignored, while unit 0
    // still works through the single unit.
    if (unit != 0 && !HasMultitexture()) return;
    if (HasMultitexture()) glActiveTexture(unit == 0 ? GL_TEXTURE0 : GL_TEXTURE1);
    // Texture 0 switches texturing off on the unit. Otherwise the texture is bound, enabled and
    // modulated by the fragment colour. A false repeat leaves the texture's wrap modes as they
    // were.
    if (texture != 0) {
        glBindTexture(GL_TEXTURE_2D, texture);
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        if (repeat) {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        }
    } else {
        glDisable(GL_TEXTURE_2D);
    }
    if (HasMultitexture()) glActiveTexture(GL_TEXTURE0);
}

void PlatformGLSphereMapping(bool on) {
    if (on) {
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
    } else {
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
    }
}

void PlatformGLTextureWrap(bool repeatS, bool repeatT) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, repeatS ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, repeatT ? GL_REPEAT : GL_CLAMP_TO_EDGE);
}

uint32_t PlatformGLMakeVertexBuffer(const void* records, int64_t bytes) {
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), records, GL_STATIC_DRAW);
    // The buffer is unbound again, so later client-memory draws pass real pointers instead of
    // offsets into this buffer.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return buffer;
}

void PlatformGLDeleteVertexBuffer(uint32_t buffer) {
    const GLuint name = buffer;
    if (name != 0) glDeleteBuffers(1, &name);
}

void PlatformGLDrawBufferRecords(uint32_t buffer, int32_t count, const GLRecordLayout& layout) {
    if (buffer == 0 || count <= 0) return;
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    // With a buffer bound, the array pointers are offsets into it.
    DrawRecords(nullptr, count, layout);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void PlatformGLDrawRecords(const void* records, int32_t count, const GLRecordLayout& layout) {
    if (count <= 0 || records == nullptr) return;
    DrawRecords(records, count, layout);
}

namespace {

void DrawRecords(const void* records, int32_t count, const GLRecordLayout& layout) {
    const GLsizei stride = layout.stride;
    const void* pointer = nullptr;
    glEnableClientState(GL_VERTEX_ARRAY);
    PointerTo(records, layout.position, pointer);
    glVertexPointer(3, GL_FLOAT, stride, pointer);
    // The position is always read; normals, colours and texture coordinates are read only when
    // their offset is non-negative.
    if (layout.normal >= 0) {
        glEnableClientState(GL_NORMAL_ARRAY);
        PointerTo(records, layout.normal, pointer);
        glNormalPointer(GL_FLOAT, stride, pointer);
    }
    if (layout.colour >= 0) {
        glEnableClientState(GL_COLOR_ARRAY);
        PointerTo(records, layout.colour, pointer);
        glColorPointer(4, GL_FLOAT, stride, pointer);
    }
    const bool twoUnits = HasMultitexture();
    if (layout.texCoord >= 0) {
        // Both units get coordinates: the second texture is mapped like the first
        // unless the records carry its own.
        for (int unit = twoUnits ? 1 : 0; unit >= 0; --unit) {
            if (twoUnits) glClientActiveTexture(unit == 0 ? GL_TEXTURE0 : GL_TEXTURE1);
            const int32_t offset = unit == 1 && layout.secondTexCoord >= 0 ? layout.secondTexCoord : layout.texCoord;
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            PointerTo(records, offset, pointer);
            glTexCoordPointer(2, GL_FLOAT, stride, pointer);
        }
    }
    // Records are always drawn as a triangle list of count vertices, starting from the first.
    glDrawArrays(GL_TRIANGLES, 0, count);
    if (layout.texCoord >= 0) {
        for (int unit = twoUnits ? 1 : 0; unit >= 0; --unit) {
            if (twoUnits) glClientActiveTexture(unit == 0 ? GL_TEXTURE0 : GL_TEXTURE1);
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
    }
    if (layout.colour >= 0) glDisableClientState(GL_COLOR_ARRAY);
    if (layout.normal >= 0) glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

}  // namespace

void PlatformGLDrawLines3D(GLLines kind, const float* points, int32_t count, const float colour[4]) {
    if (count <= 0) return;
    GLenum mode = GL_LINES;
    switch (kind) {
        case GLLines::Lines: mode = GL_LINES; break;
        case GLLines::Strip: mode = GL_LINE_STRIP; break;
        case GLLines::Loop: mode = GL_LINE_LOOP; break;
        case GLLines::Points: mode = GL_POINTS; break;
    }
    glColor4fv(colour);
    glEnableClientState(GL_VERTEX_ARRAY);
    // A stride of 0 means the points are packed, three floats a vertex.
    glVertexPointer(3, GL_FLOAT, 0, points);
    glDrawArrays(mode, 0, count);
    glDisableClientState(GL_VERTEX_ARRAY);
}

void PlatformGLTextureScale(int32_t unit, float s, float t) {
    if (unit != 0 && !HasMultitexture()) return;
    if (HasMultitexture()) glActiveTexture(unit == 0 ? GL_TEXTURE0 : GL_TEXTURE1);
    glMatrixMode(GL_TEXTURE);
    // The texture matrix is reset to identity, and the scale is applied only when it differs from
    // 1, so (1, 1) simply clears it. The matrix mode then goes back to model-view for later calls.
    glLoadIdentity();
    if (s != 1 || t != 1) glScalef(s, t, 1);
    glMatrixMode(GL_MODELVIEW);
    if (HasMultitexture()) glActiveTexture(GL_TEXTURE0);
}

void PlatformGLLeave3D() {
    // This puts back what 2D drawing relies on: unit 1 off, both texture matrices at identity, no
    // sphere mapping, line width and point size of 1, depth writes on with GL_LESS, and
    // anticlockwise front faces.
    PlatformGLBindTextureOn(1, 0, false);
    PlatformGLTextureScale(1, 1, 1);
    PlatformGLTextureScale(0, 1, 1);
    PlatformGLSphereMapping(false);
    glLineWidth(1);
    glPointSize(1);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    glFrontFace(GL_CCW);
}
