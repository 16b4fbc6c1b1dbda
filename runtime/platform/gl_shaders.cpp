/*
 * Thin wrappers from plain integer names onto the GL's shader and program entry points, reached
 * through libepoxy. A program is built by creating shaders, giving each its source and compiling
 * it, then attaching them to a program from PlatformGLCreateProgram and linking it. The boolean
 * answers report the compile and link status, and the two log functions fetch the matching info
 * log through one shared helper. The delete calls skip name 0 without calling into the GL.
 */
#include "runtime/platform/gl_shaders.h"

#include <epoxy/gl.h>

namespace {

// glGetShaderInfoLog and glGetProgramInfoLog alike.
template <typename GetLength, typename GetLog>
std::string InfoLog(GLuint object, GetLength getLength, GetLog getLog) {
    // GL_INFO_LOG_LENGTH counts the terminating NUL, so 0 or 1 means there is no text; a log of 12
    // characters answers 13.
    GLint length = 0;
    getLength(object, GL_INFO_LOG_LENGTH, &length);
    if (length <= 1) return std::string();
    std::string log(static_cast<size_t>(length), '\0');
    GLsizei written = 0;
    getLog(object, length, &written, log.data());
    // The written count leaves out the terminator, so the string is cut to it; a count outside 1
    // to length-1 leaves the string empty rather than keeping NULs.
    log.resize(written > 0 && written < length ? static_cast<size_t>(written) : 0);
    return log;
}

}  // namespace

uint32_t PlatformGLCreateShader(GLShaderStage stage) {
    // Any stage other than Vertex yields a fragment shader.
    return glCreateShader(stage == GLShaderStage::Vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
}

uint32_t PlatformGLCreateProgram() { return glCreateProgram(); }

void PlatformGLDeleteShader(uint32_t shader) {
    if (shader != 0) glDeleteShader(shader);
}

void PlatformGLDeleteProgram(uint32_t program) {
    if (program != 0) glDeleteProgram(program);
}

void PlatformGLShaderSource(uint32_t shader, const char* text, int32_t length) {
    const GLchar* texts[1] = {text};
    const GLint lengths[1] = {length};
    // The GL reads lengths[0] bytes; a negative length would make it look for a terminator
    // instead.
    glShaderSource(shader, 1, texts, lengths);
}

bool PlatformGLCompileShader(uint32_t shader) {
    glCompileShader(shader);
    // Starts as GL_FALSE, so a query that writes nothing reads as failure.
    GLint status = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    return status == GL_TRUE;
}

void PlatformGLAttachShader(uint32_t program, uint32_t shader) { glAttachShader(program, shader); }

bool PlatformGLLinkProgram(uint32_t program) {
    glLinkProgram(program);
    GLint status = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    return status == GL_TRUE;
}

std::string PlatformGLShaderLog(uint32_t shader) {
    // The lambdas adapt the shader queries to InfoLog's two callables; PlatformGLProgramLog does
    // the same with the program queries.
    return InfoLog(shader, [](GLuint o, GLenum n, GLint* v) { glGetShaderiv(o, n, v); },
                   [](GLuint o, GLsizei s, GLsizei* w, GLchar* l) { glGetShaderInfoLog(o, s, w, l); });
}

std::string PlatformGLProgramLog(uint32_t program) {
    return InfoLog(program, [](GLuint o, GLenum n, GLint* v) { glGetProgramiv(o, n, v); },
                   [](GLuint o, GLsizei s, GLsizei* w, GLchar* l) { glGetProgramInfoLog(o, s, w, l); });
}

// Name 0 answers false without a GL call.
bool PlatformGLIsShader(uint32_t name) { return name != 0 && glIsShader(name) == GL_TRUE; }

bool PlatformGLIsProgram(uint32_t name) { return name != 0 && glIsProgram(name) == GL_TRUE; }

void PlatformGLUseProgram(uint32_t program) { glUseProgram(program); }

int32_t PlatformGLUniformLocation(uint32_t program, const char* name) {
    return glGetUniformLocation(program, name);
}

int32_t PlatformGLAttributeLocation(uint32_t program, const char* name) { return glGetAttribLocation(program, name); }

void PlatformGLUniformFloat(int32_t location, float value) { glUniform1f(location, value); }

void PlatformGLUniformInt(int32_t location, int32_t value) { glUniform1i(location, value); }

void PlatformGLVertexAttributeFloat(int32_t location, float value) {
    // The location must be a found one and not -1, because the cast would turn -1 into the largest
    // unsigned index.
    glVertexAttrib1f(static_cast<GLuint>(location), value);
}
