/*
 * Draws engine textures as tinted rectangles, uploading each one the first time it is visible and
 * reusing the upload from then on. The cache is keyed by the texture's address and empties only in
 * the destructor.
 */
#include "platform/media/raw_images.hpp"

#include <SDL_image.h>

#include "engine/ui/raw_image.hpp"

namespace media {

RawImages::~RawImages() {
    for (auto& [key, texture] : textures_)
        Release(texture);
}

Texture* RawImages::Uploaded(const engine::TexturePtr& picture) {
    if (auto it = textures_.find(picture.get()); it != textures_.end()) return &it->second;
    SDL_Surface* surface = nullptr;
    if (picture->hasPixels()) {
        // The surface borrows the picture's pixels instead of copying them, four bytes each with
        // rows packed tightly.
        surface = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<std::uint8_t*>(picture->rgba.data()), picture->width, picture->height, 32,
            picture->width * 4, SDL_PIXELFORMAT_RGBA32);
    } else {
        surface = IMG_Load((assetDir_ / (picture->name + ".png")).string().c_str());
    }
    // Without this reference a freed texture's address could be reused by a new one, which would
    // then find the old upload.
    kept_.push_back(picture);
    return &textures_.emplace(picture.get(), canvas_.Upload(surface)).first->second;
}

void RawImages::Draw(const engine::RawImage& image, const engine::Vec3& position,
                     const engine::Vec3& scale, const engine::RectTransform* rect) {
    if (!image.enabled || !image.texture || image.color.a <= 0) return;
    const Placed p = canvas_.Place(position, scale, rect);
    if (canvas_.OffView(p)) return;
    Texture* t = Uploaded(image.texture);
    // The entry is stored whatever the upload gave, so a picture that isn't ready is skipped here
    // each frame and not loaded again.
    if (!t || !t->ready()) return;
    const SDL_Color colour{Channel(image.color.r), Channel(image.color.g), Channel(image.color.b),
                           Channel(image.color.a)};
    canvas_.Copy(*t, {0, 0, t->width, t->height}, p, colour);
}

}  // namespace media
