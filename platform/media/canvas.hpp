#pragma once

#include <SDL.h>

#include <cstdint>

#include "engine/core/math.hpp"

namespace engine {
class RectTransform;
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

// A colour channel of the engine (0..1) as SDL's byte.
Uint8 Channel(float value);

// A picture uploaded to the renderer.
struct Texture {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
    bool opaque = false;  // no see-through pixel: drawn without blending unless faded
};
void Release(Texture& texture);
// Uploads a surface (freed here); an empty texture when the renderer refuses it.
Texture Upload(SDL_Renderer* renderer, SDL_Surface* surface);

// Where an object's rectangle lands on the view, in pixels, y down.
struct Placed {
    float x = 0, y = 0, w = 0, h = 0;
    bool flipX = false, flipY = false;
};

// The frame being drawn: the view inside the window, the camera's mapping from world units to
// the view's pixels, and textures copied onto it.
class Canvas {
  public:
    explicit Canvas(SDL_Renderer* renderer) : renderer_(renderer) {}

    SDL_Renderer* renderer() const { return renderer_; }

    View view;
    // This frame's camera: pixels per world unit, the eye's place, the game clock.
    float pixelsPerUnit = 1;
    engine::Vec3 eye{};
    double now = 0;

    engine::Vec2 ToView(const engine::Vec3& world) const;
    // An object's rectangle (100 x 100 layout units without one) at its world place and scale.
    Placed Place(const engine::Vec3& position, const engine::Vec3& scale,
                 const engine::RectTransform* rect) const;
    bool OffView(const Placed& p) const;
    // Copies `source` of a texture to whole pixels, tinted; a picture drawn at its rasterised size
    // lands one to one.
    void Copy(const Texture& t, const SDL_Rect& source, const Placed& p, SDL_Color colour) const;

  private:
    SDL_Renderer* renderer_;
};

}  // namespace media
