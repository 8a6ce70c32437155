#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

struct SDL_Renderer;

namespace engine {
class World;
}

namespace media {

// Where the game's 9:16 picture sits in the window's drawable area, in pixels. The game's screen
// (World::screen) is this picture: touches and the camera use its pixels.
struct View {
    int x = 0, y = 0;
    int width = 540, height = 960;
    friend bool operator==(const View&, const View&) = default;
};

// The biggest 9:16 picture that fits the drawable area, centred (the rest is letterbox). Its width
// is a multiple of 9, so that it is exactly 9:16 and a touch means the same place at any size.
View FitView(int drawableWidth, int drawableHeight);

// Draws the scene tree with SDL's renderer: the camera's background, then every active object in
// hierarchy order (a later child over an earlier one) with its picture, label and particle burst.
// Pictures are the SVG files of assets/sprites, rasterised once for each size of the view; labels
// are rendered once for each text and size and tinted as they are drawn.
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
