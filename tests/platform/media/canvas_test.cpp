// The canvas drawing the window's pixels itself gives the picture SDL's own software renderer
// gives for the same drawings: copies one to one, scaled, mirrored, tinted and faded, cut by the
// view's edges, plain rectangles, the backdrop and the letterbox. Both round their blends their
// own way (a few levels apart); scaled copies sample apart too where SDL cuts the picture at the
// view's edge before scaling it. Rectangles are at whole pixels: a GPU covers a fractional edge's
// pixels by their centres, SDL's software renderer cuts the edge towards zero.
#include "platform/media/canvas.hpp"

#include <SDL.h>

#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The sanitizer build checks for leaks.
#if defined(__SANITIZE_ADDRESS__)
#define PUFTERIN_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PUFTERIN_LEAK_CHECKED 1
#endif
#endif
#if defined(PUFTERIN_LEAK_CHECKED)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

using media::Canvas;
using media::Placed;
using media::Texture;

constexpr int kWidth = 48, kHeight = 40;
constexpr SDL_Color kLetterbox{16, 22, 36, 255};
constexpr SDL_Color kSky{120, 180, 240, 255};

// A small picture: opaque in the middle, clear in a corner, see-through between, with colour
// changing across it.
SDL_Surface* Picture(int width, int height, bool opaque) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    for (int y = 0; y < s->h; ++y) {
        auto* row = reinterpret_cast<Uint8*>(s->pixels) + y * s->pitch;
        for (int x = 0; x < s->w; ++x) {
            const int edge = std::min({x, y, s->w - 1 - x, s->h - 1 - y});
            const Uint8 alpha = opaque ? 255 : x + y < 3 ? 0 : edge == 0 ? 96 : 255;
            const Uint8 pixel[4] = {static_cast<Uint8>(40 + 5 * x), static_cast<Uint8>(200 - 5 * y),
                                    static_cast<Uint8>(90 + 3 * (x ^ y)), alpha};
            std::copy(pixel, pixel + 4, row + 4 * x);
        }
    }
    return s;
}

struct Drawing {
    const char* name;
    std::function<void(Canvas&, const Texture& see, const Texture& solid)> draw;
    int tolerance;
};

// Draws `drawing` on a canvas over `renderer` and gives the picture back.
std::vector<Uint8> Draw(SDL_Renderer* renderer, const Drawing& drawing) {
    Canvas canvas(renderer);
    canvas.view = {6, 4, 36, 32};
    // Side by side in the shared sheet where the renderer is a GPU's.
    Texture see = canvas.UploadShared(Picture(12, 10, false));
    Texture solid = canvas.UploadShared(Picture(36, 32, true));
    canvas.Begin(kLetterbox);
    canvas.Backdrop(kSky);
    drawing.draw(canvas, see, solid);
    canvas.Finish();
    std::vector<Uint8> pixels(kWidth * kHeight * 3);
    SDL_RenderSetViewport(renderer, nullptr);
    SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGB24, pixels.data(), kWidth * 3);
    media::Release(see);
    media::Release(solid);
    return pixels;
}

// The drawings compared, each with how far apart the two pictures may be.
std::vector<Drawing> Drawings() {
    const SDL_Color white{255, 255, 255, 255};
    const auto at = [](float x, float y, float w, float h, bool flipX = false, bool flipY = false) {
        Placed p;
        p.x = x, p.y = y, p.w = w, p.h = h, p.flipX = flipX, p.flipY = flipY;
        return p;
    };
    const SDL_Rect whole{0, 0, 12, 10};
    return {
        {"nothing: the backdrop and the letterbox", [](Canvas&, auto&, auto&) {}, 0},
        {"a picture one to one",
         [=](Canvas& c, const Texture& see, auto&) { c.Copy(see, whole, at(5, 7, 12, 10), white); },
         3},
        {"cut by every edge of the view",
         [=](Canvas& c, const Texture& see, auto&) {
             c.Copy(see, whole, at(-5, -4, 12, 10), white);
             c.Copy(see, whole, at(30, 26, 12, 10), white);
         },
         3},
        {"tinted and faded",
         [=](Canvas& c, const Texture& see, auto&) {
             c.Copy(see, whole, at(3, 3, 12, 10), {224, 224, 224, 255});
             c.Copy(see, whole, at(18, 12, 12, 10), {24, 38, 74, 115});
         },
         3},
        {"mirrored both ways",
         [=](Canvas& c, const Texture& see, auto&) {
             c.Copy(see, whole, at(4, 4, 12, 10, true, false), white);
             c.Copy(see, whole, at(20, 16, 12, 10, false, true), white);
         },
         3},
        {"part of a picture, as a bar fills",
         [=](Canvas& c, const Texture& see, auto&) {
             c.Copy(see, {0, 0, 7, 10}, at(8, 8, 7, 10), white);
         },
         3},
        {"an opaque picture over the whole view, faded over another",
         [=](Canvas& c, auto&, const Texture& solid) {
             const SDL_Rect all{0, 0, 36, 32};
             c.Copy(solid, all, at(0, 0, 36, 32), white);
             c.Copy(solid, all, at(10, 10, 36, 32), {255, 255, 255, 128});
         },
         3},
        {"scaled down and up",
         [=](Canvas& c, const Texture& see, auto&) {
             c.Copy(see, whole, at(2, 2, 8, 7), white);
             c.Copy(see, whole, at(12, 6, 20, 17), white);
         },
         48},
        {"plain rectangles, opaque and see-through",
         [=](Canvas& c, auto&, auto&) {
             c.Fill({2, 3, 11, 6}, {200, 30, 30, 255});
             c.Fill({8, 6, 20, 12}, {10, 20, 200, 100});
         },
         3},
    };
}

// Every drawing through the canvas over `own`, against the same through SDL's own software
// renderer.
void Compare(SDL_Renderer* own, SDL_Renderer* sdl) {
    for (const auto& drawing : Drawings()) {
        SCOPED_TRACE(drawing.name);
        const auto mine = Draw(own, drawing);
        const auto theirs = Draw(sdl, drawing);
        int worst = 0, worstAt = 0;
        for (std::size_t i = 0; i < mine.size(); ++i) {
            const int d = std::abs(mine[i] - theirs[i]);
            if (d > worst) worst = d, worstAt = static_cast<int>(i / 3);
        }
        EXPECT_LE(worst, drawing.tolerance)
            << "at " << worstAt % kWidth << ", " << worstAt / kWidth;
    }
}

class CanvasPixels : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    static void TearDownTestSuite() { SDL_Quit(); }
};

TEST_F(CanvasPixels, DrawsWhatSdlsSoftwareRendererDraws) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Window* window = SDL_CreateWindow("canvas", 0, 0, kWidth, kHeight, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SDL_Renderer* own = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    ASSERT_NE(own, nullptr) << SDL_GetError();
    ASSERT_TRUE(Canvas(own).drawsPixels()) << "the window's pixels are not 32-bit";
    // SDL's renderer on a picture of its own: the canvas leaves the drawing to it.
    SDL_Surface* reference =
        SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(reference);
    ASSERT_FALSE(Canvas(sdl).drawsPixels());

    Compare(own, sdl);
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(reference);
    SDL_DestroyRenderer(own);
    SDL_DestroyWindow(window);
}

// A GPU's renderer (Mesa's on the processor where there is no GPU): the sprites come from the
// shared sheet and the copies go as batches of triangles.
TEST_F(CanvasPixels, TheGpusBatchesDrawWhatSdlsSoftwareRendererDraws) {
#if defined(PUFTERIN_LEAK_CHECKED)
    // Mesa's GL drivers keep strings and tables they never free and are unloaded before the leak
    // check can name them; what the leak check is for here is the canvas, which the software
    // renderer's tests cover.
    __lsan::ScopedDisabler driversLeak;
#endif
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
    SDL_Window* window =
        SDL_CreateWindow("canvas", 0, 0, kWidth, kHeight, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
    SDL_Renderer* own = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "");
    if (!own) {
        if (window) SDL_DestroyWindow(window);
        GTEST_SKIP() << "no GL here: " << SDL_GetError();
    }
    ASSERT_FALSE(Canvas(own).drawsPixels());
    SDL_Surface* reference =
        SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(reference);
    Compare(own, sdl);
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(reference);
    SDL_DestroyRenderer(own);
    SDL_DestroyWindow(window);
}

}  // namespace
