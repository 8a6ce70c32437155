#pragma once

#include <filesystem>
#include <unordered_map>
#include <vector>

#include "engine/ui/texture.hpp"
#include "platform/media/canvas.hpp"

namespace engine {
class RawImage;
}

namespace media {

// Pictures from pixels (downloaded icons) or the game's own PNGs in assets/, uploaded once each:
// an engine texture never changes once made.
class RawImages {
  public:
    RawImages(Canvas& canvas, std::filesystem::path assetDir)
        : canvas_(canvas), assetDir_(std::move(assetDir)) {}
    ~RawImages();
    RawImages(const RawImages&) = delete;
    RawImages& operator=(const RawImages&) = delete;

    void Draw(const engine::RawImage& image, const engine::Vec3& position,
              const engine::Vec3& scale, const engine::RectTransform* rect);

  private:
    Texture* Uploaded(const engine::TexturePtr& picture);

    Canvas& canvas_;
    std::filesystem::path assetDir_;
    std::unordered_map<const engine::Texture*, Texture> textures_;
    std::vector<engine::TexturePtr> kept_;  // keeps each uploaded picture's key alive
};

}  // namespace media
