/*
 * Keeps the renderer's table of off-screen targets and switches drawing between them and the
 * screen. CreateRenderTargets allocates the table. RenderTargetCreate gives one entry a
 * framebuffer whose colour is a new transparent texture in a sprite slot. RenderTargetUse binds
 * that framebuffer after saving the current binding, and EndRenderTarget restores the saved
 * binding. At most one target is active, recorded in current, and each use ends the active one
 * first. Every entry point returns early while Targets() is null, which happens when there is no
 * renderer or no GL context.
 */
#include "runtime/gfx2d/render_targets.h"

#include <cstdio>
#include <vector>

#include "runtime/gfx2d/draw_state.h"
#include "runtime/gfx2d/texture_pixels.h"
#include "runtime/gfx2d/texture_store.h"
#include "runtime/host/debug_log.h"
#include "runtime/host/renderer.h"

namespace {

// Null when either the renderer or its context is missing, so every call made before a context
// exists or after teardown does nothing.
RenderTargets* Targets() {
    const OpenGLVirazuze* renderer = Renderer();
    return renderer != nullptr && renderer->context != nullptr ? renderer->targets : nullptr;
}

// Formats up to two integers into a 96-byte line; snprintf cuts longer output.
void Log(const char* format, int32_t a, int32_t b = 0) {
    char line[96];
    std::snprintf(line, sizeof line, format, a, b);
    DebugLog(line);
}

// Callback for PlatformGLMakeFramebuffer, given a refused depth size; any value other than 24 logs
// the 32 message.
void LogDepthRefused(int32_t bits) {
    DebugLog(bits == 24 ? "depth 24 failed, try 32\n" : "depth 32 failed, try 16\n");
}

// Unbinds (when bound) and deletes a target's framebuffer; the record is reset.
void DestroyTarget(RenderTarget& target) {
    if (target.savedBinding >= 0) PlatformGLBindFramebuffer(static_cast<uint32_t>(target.savedBinding));
    PlatformGLDeleteFramebuffer(target.framebuffer);
    // The reset leaves slot -1 and savedBinding -1, so RenderTargetUse afterwards refuses this
    // entry.
    target = RenderTarget{};
}

}  // namespace

void CreateRenderTargets() {
    OpenGLVirazuze* renderer = Renderer();
    // A second call keeps the existing table.
    if (renderer != nullptr && renderer->targets == nullptr) renderer->targets = new RenderTargets();
}

void ReleaseRenderTargets() {
    OpenGLVirazuze* renderer = Renderer();
    if (Targets() == nullptr) return;
    // Ending first restores the binding saved by the active target before its framebuffer is
    // deleted.
    EndRenderTarget();
    for (RenderTarget& target : renderer->targets->targets) DestroyTarget(target);
    delete renderer->targets;
    renderer->targets = nullptr;
}

void RenderTargetCreate(int32_t t, int32_t slot, int32_t width, int32_t height) {
    RenderTargets* targets = Targets();
    if (targets == nullptr || t < 0 || t >= kRenderTargets || !CheckSlot(slot)) return;
    RenderTarget& target = targets->targets[t];
    // Recreating the active target first puts the previous binding back, so the framebuffer about
    // to be deleted is no longer bound.
    if (targets->current == t) EndRenderTarget();
    DestroyTarget(target);
    // Bad sizes leave the target destroyed, but the slot is untouched because DeleteSlot comes
    // later.
    if (width < 1 || height < 1 || width > 32767 || height > 32767) {
        Log("can't create FBO for neg dims %dx%d\n", width, height);
        return;
    }
    // The texture is sized as every texture of the store (sides from 16), and
    // its coordinates follow the size it really has.
    const int32_t textureWidth = TextureSide(width), textureHeight = TextureSide(height);
    DeleteSlot(slot);
    TextureRecord& record = Textures()->records[slot];
    record.texture = PlatformGLNewTexture();
    PlatformGLBindTexture(record.texture);
    PlatformGLTextureRepeat(true);
    PlatformGLTextureFilter(GLFilter::Linear, GLFilter::Linear);
    // Zeroed RGBA data, so the target starts fully transparent; for 100 x 50 the texture is 128 x
    // 64, and uScale and vScale are both 0.78125.
    const std::vector<uint8_t> transparent(static_cast<size_t>(textureWidth) * textureHeight * 4, 0);
    PlatformGLTextureImage(0, textureWidth, textureHeight, transparent.data(), false);
    // Resets the sprite texture binding after the direct bind above.
    BindSpriteTexture(-1);
    record.texWidth = static_cast<int16_t>(textureWidth);
    record.texHeight = static_cast<int16_t>(textureHeight);
    record.width = static_cast<int16_t>(width);
    record.height = static_cast<int16_t>(height);
    record.uScale = static_cast<float>(width) / static_cast<float>(textureWidth);
    record.vScale = static_cast<float>(height) / static_cast<float>(textureHeight);

    uint32_t status = 0;
    if (!PlatformGLMakeFramebuffer(record.texture, textureWidth, textureHeight, true, LogDepthRefused,
                                   target.framebuffer, status)) {
        // Status 0 means framebuffer objects are unavailable; any other value is the completeness
        // status from GL. On both paths target.slot stays -1, so RenderTargetUse rejects the
        // target while the slot keeps its texture.
        if (status == 0) {
            Log("render target %d cannot be made: no framebuffer objects\n", t);
        } else {
            Log("FBO for render target %d incomplete: status 0x%x\n", t, static_cast<int32_t>(status));
        }
        return;
    }
    // The target records the texture size, not the requested size.
    target.width = textureWidth;
    target.height = textureHeight;
    target.slot = slot;
}

void RenderTargetUse(int32_t t) {
    RenderTargets* targets = Targets();
    if (targets == nullptr) return;
    EndRenderTarget();
    if (t < 0 || t >= kRenderTargets) return;
    RenderTarget& target = targets->targets[t];
    if (target.framebuffer.framebuffer == 0 || target.slot < 0) {
        Log("render target %d has no framebuffer: drawing stays on the screen\n", t);
        return;
    }
    // EndRenderTarget has just cleared the active entry's savedBinding, so this only catches an
    // entry that is still bound without being current.
    if (target.savedBinding >= 0) {
        DebugLog("Trying to rebind the same FBO again. Need to end first\n");
        return;
    }
    // EndRenderTarget rebinds this saved value.
    target.savedBinding = PlatformGLCurrentFramebuffer();
    PlatformGLBindFramebuffer(target.framebuffer.framebuffer);
    targets->current = t;
    SetViewport(0, 0, 0, 0);
    // Frees the slot's cached alpha mask, so the next collision test reads the new pixels from GL
    // again.
    std::vector<uint8_t>().swap(Textures()->alphaMasks[target.slot]);  // its pixels are about to change
}

void EndRenderTarget() {
    RenderTargets* targets = Targets();
    if (targets == nullptr) return;
    if (targets->current >= 0) {
        RenderTarget& target = targets->targets[targets->current];
        if (target.savedBinding >= 0) PlatformGLBindFramebuffer(static_cast<uint32_t>(target.savedBinding));
        target.savedBinding = -1;
        targets->current = -1;
    }
    // Runs even when no target was active.
    SetViewport(0, 0, 0, 0);
}

int32_t ActiveTargetSlot() {
    const RenderTargets* targets = Targets();
    if (targets == nullptr || targets->current < 0) return -1;
    return targets->targets[targets->current].slot;
}
