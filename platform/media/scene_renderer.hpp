#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "platform/media/canvas.hpp"

namespace engine {
class World;
}

namespace media {

// Draws the scene tree with SDL's renderer, one frame at a time: the letterbox and the camera's
// background, then every active object in hierarchy order (a later child over an earlier one) with
// what it shows: its picture (sprites), its label (labels), its particle burst (particles) and its
// raw image (raw images).
class SceneRenderer {
  public:
    // Reads every sprite and the font. Throws app::RunError naming a file that is missing or
    // can't be read.
    SceneRenderer(SDL_Renderer* renderer, const std::filesystem::path& dataDir);
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // Every sprite name the game has met must have its file; throws app::RunError naming the
    // first missing one.
    void CheckSprites() const;

    // The view changes with the window. Pictures are rasterised again for the new size once it has
    // held still for a moment (at once when `now`), and are drawn scaled until then.
    void SetView(const View& view, bool now = false);
    const View& view() const;

    // Draws the world as it stands; the caller presents.
    void Draw(engine::World& world);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace media
