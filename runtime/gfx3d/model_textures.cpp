/*
 * Provides the window-side services of the model store: uploading decoded scene images as GL
 * textures, deleting them, and reporting the sprite colour key. StartModelTextures installs these
 * three functions in the host's window hooks. ReleaseModelTextures empties every model slot while
 * the hooks still point here, then clears them, so textures are deleted through the live context
 * before the hooks go away. Both GL functions return without touching the GL when there is no
 * renderer or no context.
 */
#include "runtime/gfx3d/model_textures.h"

#include <cstring>
#include <memory>
#include <new>

#include "runtime/gfx2d/draw_state.h"
#include "runtime/gfx2d/image_buffer.h"
#include "runtime/gfx2d/texture_store.h"
#include "runtime/gfx3d/model_store.h"
#include "runtime/host/renderer.h"
#include "runtime/host/runtime_host.h"
#include "runtime/platform/gl_render.h"

namespace {

int32_t ImageColourKey() {
    const TextureStore* store = Textures();
    // Without a texture store, image loads get no colour key.
    return store != nullptr ? store->spriteKey : kNoColourKey;
}

}  // namespace

uint32_t UploadModelTexture(const ImageBuffer& image) {
    const OpenGLVirazuze* renderer = Renderer();
    // An image wider or taller than the GL's maximum texture size is refused with 0, the same
    // result as a missing context or an empty image.
    if (renderer == nullptr || renderer->context == nullptr || image.pixels == nullptr || image.width <= 0 ||
        image.height <= 0 || image.width > renderer->gl.maxTextureSize || image.height > renderer->gl.maxTextureSize) {
        return 0;
    }
    const size_t row = static_cast<size_t>(image.width) * 4;
    // Uses nothrow new, so an allocation failure returns 0 instead of throwing through the hook.
    const std::unique_ptr<uint8_t[]> flipped(new (std::nothrow) uint8_t[row * static_cast<size_t>(image.height)]);
    if (flipped == nullptr) return 0;
    // Rows are copied in reverse: destination row y is source row height-1-y, so for a height of
    // 4, rows 0 to 3 take source rows 3 to 0.
    for (int32_t y = 0; y < image.height; ++y) {
        std::memcpy(flipped.get() + row * static_cast<size_t>(y),
                    image.pixels + row * static_cast<size_t>(image.height - 1 - y), row);
    }
    BindSpriteTexture(-1);  // the 2D state forgets what it had bound
    const uint32_t texture = PlatformGLNewTexture();
    PlatformGLBindTexture(texture);
    PlatformGLTextureRepeat(true);
    PlatformGLTextureFilter(GLFilter::Linear, GLFilter::Linear);
    PlatformGLTextureImage(0, image.width, image.height, flipped.get(), false);
    // Leaves texture 0 bound, consistent with the 2D binding that was forgotten above.
    PlatformGLBindTexture(0);
    return texture;
}

void DeleteModelTextures(const uint32_t* names, int32_t count) {
    const OpenGLVirazuze* renderer = Renderer();
    if (renderer == nullptr || renderer->context == nullptr) return;
    BindSpriteTexture(-1);  // a deleted name may come back for another texture
    for (int32_t i = 0; i < count; ++i) PlatformGLDeleteTexture(names[i]);
}

void StartModelTextures() {
    WindowHooks& hooks = Host().windowHooks;
    hooks.uploadModelTexture = UploadModelTexture;
    hooks.deleteModelTextures = DeleteModelTextures;
    hooks.imageColourKey = ImageColourKey;
}

void ReleaseModelTextures() {
    // Checking first avoids calling Models(), which would create the store just to clear it.
    if (Host().models != nullptr) ModelStoreClear();
    WindowHooks& hooks = Host().windowHooks;
    hooks.uploadModelTexture = nullptr;
    hooks.deleteModelTextures = nullptr;
    hooks.imageColourKey = nullptr;
}
