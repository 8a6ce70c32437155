#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <unordered_map>

#include "platform/media/canvas.hpp"

namespace engine {
class Image;
class Sprite;
}  // namespace engine

namespace media {

// The game's pictures: the SVG files of assets/sprites, rasterised for the view's size (and at
// half, a quarter and an eighth of it when drawn that small, so that small balloons stay crisp),
// and the images that show them.
class Sprites {
  public:
    static constexpr int kLevels = 4;

    // Reads every sprite; throws app::RunError naming a file that is missing or can't be read.
    Sprites(Canvas& canvas, std::filesystem::path dir);
    ~Sprites();
    Sprites(const Sprites&) = delete;
    Sprites& operator=(const Sprites&) = delete;

    // Every sprite name the game has met must have its file; throws app::RunError naming the
    // first missing one.
    void Check() const;

    // The view height the pictures are rasterised for (0 before the first time).
    int rasterHeight() const { return rasterHeight_; }
    // Rasterises every picture again for the view's height.
    void RasteriseAll();

    struct Art {
        std::filesystem::path file;
        std::string svg;
        float width = 0, height = 0;  // layout units
        std::array<Texture, kLevels> levels{};
    };
    // Null for a name without a file.
    Art* Find(const engine::Sprite& sprite);
    // The smallest copy of the picture that is still at least as big as it is drawn.
    const Texture* Pick(Art& art, float width, float height);

    // An image: its sprite (kept to its shape with preserveAspect, cut from the left when filled),
    // or a tinted rectangle without one.
    void Draw(const engine::Image& image, const engine::Vec3& position, const engine::Vec3& scale,
              const engine::RectTransform* rect);

  private:
    void Rasterise(Art& art, int level);

    Canvas& canvas_;
    std::filesystem::path dir_;
    std::unordered_map<const std::string*, Art> art_;  // by the interned sprite name
    int rasterHeight_ = 0;
};

}  // namespace media
