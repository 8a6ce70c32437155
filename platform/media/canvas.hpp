#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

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

// A picture uploaded to the renderer, or kept as premultiplied pixels when the canvas draws the
// window's picture itself.
struct Texture {
    SDL_Texture* texture = nullptr;
    SDL_Surface* pixels = nullptr;
    int width = 0, height = 0;
    bool opaque = false;  // no see-through pixel: drawn without blending unless faded
    // A picture in the canvas's shared sheet: its place there, and the sheet's size.
    bool shared = false;
    int x = 0, y = 0;
    int sheetWidth = 0, sheetHeight = 0;
    bool ready() const { return texture || pixels; }
};
void Release(Texture& texture);

// Whether every pixel of a surface is fully opaque (the sky).
bool Opaque(const SDL_Surface* surface);

// Where an object's rectangle lands on the view, in pixels, y down.
struct Placed {
    float x = 0, y = 0, w = 0, h = 0;
    bool flipX = false, flipY = false;
};

// The frame being drawn: the view inside the window, the camera's mapping from world units to
// the view's pixels, and textures copied onto it. Where SDL's software renderer would draw into
// the window's own 32-bit pixels, the canvas draws there itself: its blending takes four pixels at
// a time and skips or copies the clear and opaque runs that make most of a balloon, where SDL's
// takes one at a time (three times the frame's cost with 200 balloons).
class Canvas {
  public:
    explicit Canvas(SDL_Renderer* renderer);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    SDL_Renderer* renderer() const { return renderer_; }

    // Uploads a surface (freed here) in the pixel layout the renderer copies fastest: for SDL's
    // software renderer the window's own, so that a copy converts nothing. An empty texture when
    // the renderer refuses it.
    Texture Upload(SDL_Surface* surface) const;
    // The same, into one sheet shared by the pictures that are drawn most (sprites) where the
    // renderer is a GPU's: consecutive copies from the sheet go to it as one batch of triangles.
    // Such a texture is given back with ForgetShared, never released on its own.
    Texture UploadShared(SDL_Surface* surface);
    void ForgetShared();
    // Whether the canvas draws the window's pixels itself.
    bool drawsPixels() const { return window_ != nullptr; }

    // Starts a frame: the letterbox around the view, then drawing clipped to the view.
    void Begin(SDL_Color letterbox);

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
    void Copy(const Texture& t, const SDL_Rect& source, const Placed& p, SDL_Color colour);
    // A tinted rectangle of the view; an opaque one is drawn without blending.
    void Fill(const SDL_FRect& area, SDL_Color colour);

    // The frame's backdrop colour over the whole view. It is filled just before the first
    // drawing that leaves some of the view to show through, so an opaque picture over the whole
    // view (the sky) saves the fill.
    void Backdrop(SDL_Color colour) { backdrop_ = colour; }
    // Fills the backdrop if it is still owed: before drawing anything else, and at the frame's end.
    void Settle();
    // Ends the frame: the backdrop if still owed, and the batch of copies not yet handed over.
    void Finish();

  private:
    void CopyPixels(const Texture& t, SDL_Rect source, const SDL_Rect& target, int flip,
                    SDL_Color colour);
    void FillPixels(const SDL_Rect& area, SDL_Color colour);
    // A colour in the window's byte order, premultiplied.
    Uint32 Premultiplied(SDL_Color colour) const;

    // Hands the copies gathered so far to the renderer.
    void Flush();

    SDL_Renderer* renderer_;
    // A GPU's renderer: copies are gathered into batches of triangles, one per texture and blend.
    bool batches_ = false;
    SDL_Texture* batchTexture_ = nullptr;
    SDL_BlendMode batchBlend_ = SDL_BLENDMODE_BLEND;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    // The shared sheet, filled shelf by shelf from the top.
    SDL_Texture* sheet_ = nullptr;
    int sheetSize_ = 0;
    int shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;
    Uint32 opaqueFormat_ = SDL_PIXELFORMAT_RGB888;
    Uint32 alphaFormat_ = SDL_PIXELFORMAT_ARGB8888;
    std::optional<SDL_Color> backdrop_;
    // Drawing the window's pixels: the window, its picture this frame, and room for a scaled or
    // mirrored copy of a texture.
    SDL_Window* window_ = nullptr;
    SDL_Surface* target_ = nullptr;
    std::vector<Uint32> scratch_;
    std::array<int, 3> shifts_{16, 8, 0};  // red, green and blue in the window's pixels
};

}  // namespace media
