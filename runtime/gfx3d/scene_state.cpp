#include "runtime/gfx3d/scene_state.h"

// Only what the shader messages need so far: the scene record with its 3D
// debug flag. The transforms, camera and projection come with 3D drawing.
SceneState& Scene() {
    static SceneState* scene = new SceneState();  // lives until the process ends
    return *scene;
}
