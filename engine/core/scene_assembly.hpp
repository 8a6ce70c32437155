#pragma once

#include <vector>

#include "engine/core/world.hpp"

namespace engine {

// The world's scene as a whole, for the scene loader and the scene manager only: components and
// backends never take a scene apart or put one together behind the frame's back.
class SceneAssembly {
  public:
    // Destroys the active scene's objects and templates (not the kept objects) now.
    static void ClearScene(World& world) { world.ClearScene(); }
    // A template that goes with the active scene.
    static void AddSceneTemplate(World& world, GameObject& object) {
        world.AddSceneTemplate(object);
    }
    // Moves freshly built roots into one of the hidden holders; when the holder is active they
    // wake only once all of them are in place, so that a creation step finds the whole scene.
    static void MoveRoots(World& world, const std::vector<GameObject*>& roots, GameObject& holder) {
        world.MoveRoots(roots, holder);
    }
    // Frees an object and its subtree at once (a refused file leaves nothing behind).
    static void FreeNow(World& world, GameObject& object) { world.FreeNow(object); }
};

}  // namespace engine
