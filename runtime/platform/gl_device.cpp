/*
 * Reports what the current GL context is and what it offers, and issues the window-level clear and
 * viewport calls. String and integer queries go through two small helpers that turn a missing
 * answer into an empty string or zero. The software check first asks the driver through the GLX
 * renderer query. Only when that query is unavailable does it fall back to matching the renderer
 * name. Entry-point support is decided by mapping each known name to the extension that provides
 * it, then asking libepoxy whether that extension is present.
 */
#include "runtime/platform/gl_device.h"

#include <epoxy/gl.h>
#include <epoxy/glx.h>

#include <cstring>

namespace {

// glGetString returns null when there is no current context or the name is not accepted. That null
// becomes an empty string, since a std::string cannot be built from a null pointer.
std::string GLText(GLenum name) {
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    return text != nullptr ? std::string(text) : std::string();
}

// The value starts at 0, so a query the GL rejects, which leaves it unwritten, reads as 0.
int32_t GLInteger(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// The driver's own answer through the renderer query of the current GLX
// context; false when the query is not offered.
bool DriverSaysSoftware(bool& software) {
    // The extension is checked before the query is called, because the MESA entry point is only
    // usable when the current display's default screen offers GLX_MESA_query_renderer.
    Display* display = glXGetCurrentDisplay();
    if (display == nullptr || !epoxy_has_glx_extension(display, DefaultScreen(display), "GLX_MESA_query_renderer")) {
        return false;
    }
    // It starts at 1 so that an unwritten value could never read as software; the query's return
    // value decides whether the answer is used at all.
    unsigned accelerated = 1;
    if (!glXQueryCurrentRendererIntegerMESA(GLX_RENDERER_ACCELERATED_MESA, &accelerated)) return false;
    software = accelerated == 0;
    return true;
}

}  // namespace

std::string PlatformGLRenderer() { return GLText(GL_RENDERER); }

std::string PlatformGLVersion() { return GLText(GL_VERSION); }

std::string PlatformGLExtensions() { return GLText(GL_EXTENSIONS); }

bool PlatformGLHasExtension(const char* name) { return epoxy_has_gl_extension(name); }

bool PlatformGLHasEntryPoint(const char* name) {
    // A name with the GL_ prefix is taken as an extension and asked about directly. Any other name
    // must appear in the table below; for example, glBindBufferARB resolves to
    // GL_ARB_vertex_buffer_object, and names absent from the table yield false.
    if (std::strncmp(name, "GL_", 3) == 0) return epoxy_has_gl_extension(name);
    struct Provider {
        const char* entryPoint;
        const char* extension;
    };
    static const Provider kProviders[] = {
        {"glActiveTextureARB", "GL_ARB_multitexture"},
        {"glMultiTexCoord2fARB", "GL_ARB_multitexture"},
        {"glClientActiveTextureARB", "GL_ARB_multitexture"},
        {"glGenBuffersARB", "GL_ARB_vertex_buffer_object"},
        {"glBindBufferARB", "GL_ARB_vertex_buffer_object"},
        {"glBufferDataARB", "GL_ARB_vertex_buffer_object"},
        {"glDeleteBuffersARB", "GL_ARB_vertex_buffer_object"},
        {"glMapBufferARB", "GL_ARB_vertex_buffer_object"},
        {"glUnmapBufferARB", "GL_ARB_vertex_buffer_object"},
        {"glGetBufferParameterivARB", "GL_ARB_vertex_buffer_object"},
        {"glCreateProgramObjectARB", "GL_ARB_shader_objects"},
        {"glDeleteObjectARB", "GL_ARB_shader_objects"},
        {"glCreateShaderObjectARB", "GL_ARB_shader_objects"},
        {"glShaderSourceARB", "GL_ARB_shader_objects"},
        {"glCompileShaderARB", "GL_ARB_shader_objects"},
        {"glGetObjectParameterivARB", "GL_ARB_shader_objects"},
        {"glAttachObjectARB", "GL_ARB_shader_objects"},
        {"glGetInfoLogARB", "GL_ARB_shader_objects"},
        {"glLinkProgramARB", "GL_ARB_shader_objects"},
        {"glUseProgramObjectARB", "GL_ARB_shader_objects"},
        {"glGetUniformLocationARB", "GL_ARB_shader_objects"},
        {"glUniform1fARB", "GL_ARB_shader_objects"},
        {"glUniform1iARB", "GL_ARB_shader_objects"},
        {"glGetAttribLocationARB", "GL_ARB_vertex_shader"},
        {"glVertexAttrib1fARB", "GL_ARB_vertex_program"},
        {"glGenFramebuffersEXT", "GL_EXT_framebuffer_object"},
        {"glBindFramebufferEXT", "GL_EXT_framebuffer_object"},
        {"glFramebufferTexture2DEXT", "GL_EXT_framebuffer_object"},
        {"glFramebufferRenderbufferEXT", "GL_EXT_framebuffer_object"},
        {"glCheckFramebufferStatusEXT", "GL_EXT_framebuffer_object"},
        {"glDeleteFramebuffersEXT", "GL_EXT_framebuffer_object"},
        {"glGenRenderbuffersEXT", "GL_EXT_framebuffer_object"},
        {"glBindRenderbufferEXT", "GL_EXT_framebuffer_object"},
        {"glRenderbufferStorageEXT", "GL_EXT_framebuffer_object"},
        {"glDeleteRenderbuffersEXT", "GL_EXT_framebuffer_object"},
        {"glGenerateMipmapEXT", "GL_EXT_framebuffer_object"},
    };
    for (const Provider& provider : kProviders) {
        if (std::strcmp(name, provider.entryPoint) == 0) return epoxy_has_gl_extension(provider.extension);
    }
    return false;
}

bool PlatformGLIsSoftware() {
    bool software = false;
    // The driver's answer, when it gives one, is final even if the name would match a software
    // renderer. Only without it is the renderer string searched, by substring, for each of the
    // three names.
    if (DriverSaysSoftware(software)) return software;
    const std::string renderer = PlatformGLRenderer();
    for (const char* name : {"llvmpipe", "softpipe", "Software Rasterizer"}) {
        if (renderer.find(name) != std::string::npos) return true;
    }
    return false;
}

int32_t PlatformGLMaxTextureSize() { return GLInteger(GL_MAX_TEXTURE_SIZE); }

int32_t PlatformGLSamples() { return GLInteger(GL_SAMPLES); }

void PlatformGLSetClearColour(float red, float green, float blue, float alpha) {
    glClearColor(red, green, blue, alpha);
}

void PlatformGLClear(bool colour, bool depth) {
    // Each true flag adds its buffer bit; with both false the mask is 0 and glClear is not called
    // at all.
    const GLbitfield mask = (colour ? GL_COLOR_BUFFER_BIT : 0u) | (depth ? GL_DEPTH_BUFFER_BIT : 0u);
    if (mask != 0) glClear(mask);
}

void PlatformGLViewport(int32_t x, int32_t y, int32_t width, int32_t height) { glViewport(x, y, width, height); }
