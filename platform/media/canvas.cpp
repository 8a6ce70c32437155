#include "platform/media/canvas.hpp"

#include <algorithm>
#include <cmath>

#include "engine/ui/ui.hpp"

namespace media {

using engine::Vec2;
using engine::Vec3;

View FitView(int drawableWidth, int drawableHeight) {
    int width = std::min(drawableWidth, drawableHeight * 9 / 16);
    width -= width % 9;
    width = std::max(width, 9);
    const int height = width / 9 * 16;
    return {(drawableWidth - width) / 2, (drawableHeight - height) / 2, width, height};
}

Uint8 Channel(float value) {
    return static_cast<Uint8>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

void Release(Texture& t) {
    if (t.texture) SDL_DestroyTexture(t.texture);
    t = {};
}

Texture Upload(SDL_Renderer* renderer, SDL_Surface* surface) {
    Texture out;
    if (!surface) return out;
    out.texture = SDL_CreateTextureFromSurface(renderer, surface);
    out.width = surface->w;
    out.height = surface->h;
    SDL_FreeSurface(surface);
    if (out.texture) SDL_SetTextureScaleMode(out.texture, SDL_ScaleModeLinear);
    return out;
}

Vec2 Canvas::ToView(const Vec3& world) const {
    return {static_cast<float>(view.width) * 0.5f + (world.x - eye.x) * pixelsPerUnit,
            static_cast<float>(view.height) * 0.5f - (world.y - eye.y) * pixelsPerUnit};
}

Placed Canvas::Place(const Vec3& position, const Vec3& scale,
                     const engine::RectTransform* rect) const {
    const Vec2 size = rect ? rect->size : Vec2{100, 100};
    const Vec2 pivot = rect ? rect->pivot : Vec2{0.5f, 0.5f};
    const Vec2 centre = ToView(position);
    Placed p;
    p.w = size.x * scale.x * pixelsPerUnit;
    p.h = size.y * scale.y * pixelsPerUnit;
    p.flipX = p.w < 0;
    p.flipY = p.h < 0;
    p.w = std::fabs(p.w);
    p.h = std::fabs(p.h);
    p.x = centre.x - (p.flipX ? 1.0f - pivot.x : pivot.x) * p.w;
    p.y = centre.y - (p.flipY ? pivot.y : 1.0f - pivot.y) * p.h;
    return p;
}

bool Canvas::OffView(const Placed& p) const {
    return p.w < 0.5f || p.h < 0.5f || p.x > static_cast<float>(view.width) ||
           p.y > static_cast<float>(view.height) || p.x + p.w < 0 || p.y + p.h < 0;
}

void Canvas::Copy(const Texture& t, const SDL_Rect& source, const Placed& p,
                  SDL_Color colour) const {
    SDL_Rect target{static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y)),
                    static_cast<int>(std::lround(p.w)), static_cast<int>(std::lround(p.h))};
    if (std::abs(target.w - source.w) <= 1 && std::abs(target.h - source.h) <= 1) {
        target.w = source.w;
        target.h = source.h;
    }
    if (target.w <= 0 || target.h <= 0) return;
    SDL_SetTextureColorMod(t.texture, colour.r, colour.g, colour.b);
    SDL_SetTextureAlphaMod(t.texture, colour.a);
    SDL_SetTextureBlendMode(t.texture,
                            t.opaque && colour.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    const int flip = (p.flipX ? SDL_FLIP_HORIZONTAL : 0) | (p.flipY ? SDL_FLIP_VERTICAL : 0);
    if (flip) {
        SDL_RenderCopyEx(renderer_, t.texture, &source, &target, 0, nullptr,
                         static_cast<SDL_RendererFlip>(flip));
    } else {
        SDL_RenderCopy(renderer_, t.texture, &source, &target);
    }
}

}  // namespace media
