// The renderer object: the main window, its OpenGL context and the state of
// what draws into them. StartRenderer makes it at program start and fills its
// end steps: GL objects and the context, then the window.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/values/string_value.h"

struct PlatformWindow;
struct PlatformContext;
struct TextureStore;
struct RenderTargets;
struct FontTables;
class Virazuze3D;

struct WindowState {
    PlatformWindow* window = nullptr;  // none before creation
    int32_t width = 0, height = 0;     // client size in pixels
    int32_t depth = 0;                 // colour depth in bits
    bool fullScreen = false;
    bool hidden = false;  // hidden on purpose (a program started hidden)
    int32_t samples = 0;  // multisample count asked for at creation (0: none)
    double creationTime = 0;  // program time right after creation
    bool bgraSupported = false;  // the GL takes BGRA pixel data
};

// What the context offers beyond OpenGL 1.1; the 2D and 3D code test a
// capability before using its entry points.
struct GLCapabilities {
    bool multitexture = false;   // multitexture and vertex buffer objects
    bool shaderObjects = false;  // shader, program and uniform objects
    int32_t maxTextureSize = 0;
};

class OpenGLVirazuze {
public:
    WindowState window;
    PlatformContext* context = nullptr;
    GLCapabilities gl;
    int32_t desktopWidth = 0, desktopHeight = 0, desktopDepth = 0;  // at creation
    std::string failure;  // why the window could not be made

    TextureStore* textures = nullptr;  // sprites, fonts and model textures
    RenderTargets* targets = nullptr;  // off-screen drawing into sprites
    FontTables* fonts = nullptr;       // the 32 fonts' glyph tables and the current font
    Virazuze3D* renderer3D = nullptr;  // the 3D renderer, made after the 2D drawing object

    // The clear after every presented frame: on, in black, from creation.
    bool clearEachFrame = true;
    bool depthClearPending = false;
};

OpenGLVirazuze& StartRenderer();
// The renderer, or null before the program start made it.
OpenGLVirazuze* Renderer();

// The viewport covers the whole window (the 2D projection with it once the
// 2D drawing object exists).
void ResetViewport(OpenGLVirazuze& renderer);

