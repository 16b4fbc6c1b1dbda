// OpenGL as the window's context offers it: what the driver is and can do,
// and the few GL operations of the window itself (clear, viewport). Every
// call needs the main window's context to be current.
#pragma once

#include <cstdint>
#include <string>

std::string PlatformGLRenderer();    // the renderer's name
std::string PlatformGLVersion();     // the version text, e.g. "4.5 (Compatibility Profile) Mesa ..."
std::string PlatformGLExtensions();  // the extension names, separated by blanks
// True when the extension string holds the name as a whole word (a name that
// only starts another, longer name does not count).
bool PlatformGLHasExtension(const char* name);
// True when the context offers the name: an extension ("GL_...") as a whole
// word of the extension string, or an entry point of the run-time's 2D and 3D
// code through the extension that brings it (other names: false). Decided from the
// version and the extension string, never from a looked-up address (the
// driver hands out an address for any name).
bool PlatformGLHasEntryPoint(const char* name);
// True when the context renders in software: the driver's own answer where it
// gives one, else its name (llvmpipe, softpipe, Software Rasterizer).
bool PlatformGLIsSoftware();
int32_t PlatformGLMaxTextureSize();
int32_t PlatformGLSamples();  // samples per pixel of the drawable; 0 without multisampling

void PlatformGLSetClearColour(float red, float green, float blue, float alpha);
void PlatformGLClear(bool colour, bool depth);
void PlatformGLViewport(int32_t x, int32_t y, int32_t width, int32_t height);
