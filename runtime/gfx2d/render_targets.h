// Off-screen render targets: drawing redirected into a sprite. Each of the 32
// targets is a framebuffer object with the sprite's texture as its colour
// and a depth buffer; without framebuffer objects the target is emulated on
// the back buffer through sprite slot 65503.
#pragma once

#include <cstdint>

#include "runtime/platform/gl_render.h"

inline constexpr int32_t kRenderTargets = 32;

struct RenderTarget {
    GLFramebuffer framebuffer;  // none: emulated
    int64_t savedBinding = -1;  // the framebuffer bound before this one; -1: not bound
    int32_t width = 0, height = 0;
    int32_t slot = -1;
};

struct RenderTargets {
    RenderTarget targets[kRenderTargets];
    int32_t current = -1;  // -1: drawing goes to the screen
    int32_t savedOrientation = 0;
};

void CreateRenderTargets();
void ReleaseRenderTargets();

// Makes target t (0 .. 31) draw into the slot, a texture of the smallest
// power-of-two sides reaching width x height; other target numbers do nothing.
void RenderTargetCreate(int32_t target, int32_t slot, int32_t width, int32_t height);
// 0 .. 31: ends any active target and makes that one active; negative: ends
// any active target (drawing goes to the screen again).
void RenderTargetUse(int32_t target);
// Ends the active target (before a frame is presented).
void EndRenderTarget();
// The slot of the active target, or -1 when drawing goes to the screen.
int32_t ActiveTargetSlot();
