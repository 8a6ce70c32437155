/*
 * Draws pictures and rectangles into a 9:16 view centred in the window, in one of three ways that
 * the constructor picks: batches of textured quads on an accelerated renderer, direct writes to
 * the window's pixels where their layout suits the blend functions, or SDL's own copy calls. A
 * frame runs from Begin through Copy and Fill to Finish, which sends what is still waiting. Two
 * things wait: the backdrop, until the first drawing shows whether it would be seen at all, and
 * the current batch, until the texture or blend mode changes or something else must go on top.
 */
#include "platform/media/canvas.hpp"

#include <algorithm>
#include <cmath>

#include "engine/ui/ui.hpp"
#include "platform/media/blend.hpp"

namespace media {

using engine::Vec2;
using engine::Vec3;

namespace {

// The shared sheet's side, pixels (smaller where the GPU's textures are), and the border each
// picture keeps in it.
constexpr int kSheetSize = 2048;
constexpr int kSheetBorder = 2;

}  // namespace

// The width is cut to a multiple of 9 so that the height comes out whole. A drawable of 1000 x
// 1920 gives 1000, cut to 999, and 111 * 16 = 1776, with 72 pixels above. The least view is 9 x
// 16, even in a smaller drawable.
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

// A shared picture points at the canvas's sheet, which other pictures use too, so that texture is
// left alone. Clearing the struct makes a second release do nothing.
void Release(Texture& t) {
    if (t.texture && !t.shared) SDL_DestroyTexture(t.texture);
    if (t.pixels) SDL_FreeSurface(t.pixels);
    t = {};
}

bool Opaque(const SDL_Surface* surface) {
    const auto* format = surface->format;
    if (!format->Amask) return true;
    // Alpha in any other pixel size is not read: the picture counts as see-through, which costs a
    // blend but draws the same.
    if (format->BytesPerPixel != 4) return false;
    const Uint32 mask = format->Amask;
    for (int y = 0; y < surface->h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(
            static_cast<const Uint8*>(surface->pixels) + y * surface->pitch);
        for (int x = 0; x < surface->w; ++x) {
            if ((row[x] & mask) != mask) return false;
        }
    }
    return true;
}

Canvas::Canvas(SDL_Renderer* renderer) : renderer_(renderer) {
    // SDL's software renderer draws into the window's own pixels: pictures in that layout are
    // copied (opaque ones) or blended (the rest) without a conversion per pixel. The GL renderers
    // take ARGB as they are.
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0) return;
    if (!(info.flags & SDL_RENDERER_SOFTWARE)) {
        batches_ = true;
        sheetSize_ =
            std::min({kSheetSize, info.max_texture_width > 0 ? info.max_texture_width : kSheetSize,
                      info.max_texture_height > 0 ? info.max_texture_height : kSheetSize});
        return;
    }
    SDL_Window* window = SDL_RenderGetWindow(renderer);
    const SDL_Surface* target = window ? SDL_GetWindowSurface(window) : nullptr;
    if (!target || target->format->BytesPerPixel != 4) return;
    const auto* f = target->format;
    // The bits that no colour uses stand for alpha, even where the window's format has none: with
    // colours in the low 24 bits this is 0xFF000000.
    const Uint32 alpha = ~(f->Rmask | f->Gmask | f->Bmask);
    const Uint32 withAlpha = SDL_MasksToPixelFormatEnum(32, f->Rmask, f->Gmask, f->Bmask, alpha);
    if (withAlpha == SDL_PIXELFORMAT_UNKNOWN) return;
    opaqueFormat_ = f->Amask ? withAlpha : f->format;
    alphaFormat_ = withAlpha;
    // The window's pixels with the alpha (or nothing) in the top byte: the canvas draws them.
    if (alpha != 0xFF000000u || (f->Amask && f->Amask != alpha)) return;
    // Setting the window turns on the direct path: from here Upload keeps surfaces instead of
    // textures, and Copy and Fill write pixels. Blending reads alpha from the top byte, hence the
    // check above.
    window_ = window;
    shifts_ = {f->Rshift, f->Gshift, f->Bshift};
}

Canvas::~Canvas() {
    // This is the one place that frees the sheet, so shared pictures must not be drawn afterwards,
    // and the renderer must still exist at this point.
    if (sheet_) SDL_DestroyTexture(sheet_);
}

// Places a picture on the shared sheet, filling shelves from left to right and from top to bottom.
// The surface is taken over on every path: it is freed here, or Upload gets it when the sheet
// can't be used.
Texture Canvas::UploadShared(SDL_Surface* surface) {
    if (!batches_ || !surface) return Upload(surface);
    // Each picture keeps a border in the sheet, its own edge pixels repeated, so that a scaled
    // copy never samples its neighbour's pixels and a stretched one ends as it would on a texture
    // of its own.
    const int w = surface->w + 2 * kSheetBorder, h = surface->h + 2 * kSheetBorder;
    // Big pictures would use up the sheet quickly, so they get textures of their own. On a 2048
    // sheet the limit is 1024 with the borders, or 1020 for the picture itself.
    if (w > sheetSize_ / 2 || h > sheetSize_ / 2) return Upload(surface);
    // The next shelf starts below the tallest picture of this one, so that no two places overlap.
    if (shelfX_ + w > sheetSize_) {
        shelfY_ += shelfHeight_;
        shelfX_ = 0;
        shelfHeight_ = 0;
    }
    if (shelfY_ + h > sheetSize_) return Upload(surface);
    if (!sheet_) {
        sheet_ = SDL_CreateTexture(renderer_, alphaFormat_, SDL_TEXTUREACCESS_STATIC, sheetSize_,
                                   sheetSize_);
        if (!sheet_) return Upload(surface);
        SDL_SetTextureScaleMode(sheet_, SDL_ScaleModeLinear);
        SDL_SetTextureBlendMode(sheet_, SDL_BLENDMODE_BLEND);
    }
    Texture out;
    // Read from the picture itself, since the framed copy is in a format with alpha either way.
    out.opaque = Opaque(surface);
    SDL_Surface* framed = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, alphaFormat_);
    if (!framed) return Upload(surface);
    SDL_FillRect(framed, nullptr, 0);
    // Without this a picture with alpha would be blended onto the clear surface, not copied with
    // its alpha as it is.
    SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_NONE);
    SDL_Rect inside{kSheetBorder, kSheetBorder, surface->w, surface->h};
    SDL_BlitSurface(surface, nullptr, framed, &inside);
    auto at = [&](int x, int y) -> Uint32& {
        return reinterpret_cast<Uint32*>(static_cast<Uint8*>(framed->pixels) +
                                         y * framed->pitch)[x];
    };
    // The sides come first: the rows copied above and below afterwards are full width, so they
    // carry the filled sides along and the corners get the corner pixels.
    for (int y = kSheetBorder; y < h - kSheetBorder; ++y) {
        for (int b = 0; b < kSheetBorder; ++b) {
            at(b, y) = at(kSheetBorder, y);
            at(w - 1 - b, y) = at(w - 1 - kSheetBorder, y);
        }
    }
    for (int b = 0; b < kSheetBorder; ++b) {
        std::copy_n(&at(0, kSheetBorder), w, &at(0, b));
        std::copy_n(&at(0, h - 1 - kSheetBorder), w, &at(0, h - 1 - b));
    }
    const SDL_Rect place{shelfX_, shelfY_, w, h};
    const bool placed = SDL_UpdateTexture(sheet_, &place, framed->pixels, framed->pitch) == 0;
    SDL_FreeSurface(framed);
    // The shelf has not moved yet, so a failed update leaves the place free for the next picture.
    if (!placed) return Upload(surface);
    out.texture = sheet_;
    out.shared = true;
    out.width = surface->w;
    out.height = surface->h;
    // The position skips the border: a place at x 104 gives 106, the picture's own first column.
    out.x = shelfX_ + kSheetBorder;
    out.y = shelfY_ + kSheetBorder;
    out.sheetWidth = out.sheetHeight = sheetSize_;
    SDL_FreeSurface(surface);
    shelfX_ += w;
    shelfHeight_ = std::max(shelfHeight_, h);
    return out;
}

// Starts the shelves again from the top left corner. Waiting quads are drawn first, while the
// sheet still holds their pictures. Shared textures handed out earlier must not be drawn once new
// uploads begin, as their places may hold other pictures.
void Canvas::ForgetShared() {
    // The sheet's pixels stay until new pictures are put over them.
    Flush();
    shelfX_ = shelfY_ = shelfHeight_ = 0;
}

// Takes over the surface: it is freed once a texture is made from it, or kept in the result on the
// direct path until Release. A null surface or a failed conversion gives a result with nothing to
// draw.
Texture Canvas::Upload(SDL_Surface* surface) const {
    Texture out;
    if (!surface) return out;
    out.opaque = Opaque(surface);
    // On the direct path opaque pictures get the alpha layout as well, since stretching needs the
    // same format on both sides and tinted drawing reads the alpha byte.
    const Uint32 format = out.opaque && !window_ ? opaqueFormat_ : alphaFormat_;
    if (surface->format->format != format) {
        SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, format, 0);
        SDL_FreeSurface(surface);
        surface = converted;
        if (!surface) return out;
    }
    out.width = surface->w;
    out.height = surface->h;
    if (window_) {
        // Done once here, so that drawing need not repeat it for each frame. Opaque pictures would
        // come out unchanged.
        if (!out.opaque) {
            for (int y = 0; y < surface->h; ++y) {
                auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) +
                                                      y * surface->pitch);
                for (int x = 0; x < surface->w; ++x)
                    row[x] = blend::Premultiply(row[x]);
            }
        }
        out.pixels = surface;
        return out;
    }
    out.texture = SDL_CreateTextureFromSurface(renderer_, surface);
    SDL_FreeSurface(surface);
    if (out.texture) SDL_SetTextureScaleMode(out.texture, SDL_ScaleModeLinear);
    return out;
}

void Canvas::Begin(SDL_Color letterbox) {
    int width = 0, height = 0;
    if (window_) {
        // The window's picture is made again after a resize; SDL's renderer has taken the new
        // one when it measured the drawable.
        target_ = SDL_GetWindowSurface(window_);
        // CopyPixels and FillPixels check for this null too, so a frame without a window surface
        // draws nothing.
        if (!target_) return;
        width = target_->w;
        height = target_->h;
    } else {
        Flush();
        // The bands lie outside the view, so the last frame's viewport and clip have to go before
        // they are filled.
        SDL_RenderSetViewport(renderer_, nullptr);
        SDL_RenderSetClipRect(renderer_, nullptr);
        if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) return;
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, letterbox.r, letterbox.g, letterbox.b, 255);
    }
    // The bands beside or above and below the view; the view itself gets the backdrop.
    const SDL_Rect bands[] = {
        {0, 0, width, view.y},
        {0, view.y + view.height, width, height - view.y - view.height},
        {0, view.y, view.x, view.height},
        {view.x + view.width, view.y, width - view.x - view.width, view.height},
    };
    const Uint32 colour = Premultiplied(letterbox);
    for (const auto& band : bands) {
        // Bands may be empty: a 1080 x 2400 drawable has 240 pixels above and below the view and
        // side bands of width 0.
        if (band.w <= 0 || band.h <= 0) continue;
        if (window_) {
            for (int y = band.y; y < band.y + band.h; ++y) {
                auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(target_->pixels) +
                                                      y * target_->pitch);
                std::fill(row + band.x, row + band.x + band.w, colour);
            }
        } else {
            SDL_RenderFillRect(renderer_, &band);
        }
    }
    if (window_) return;
    const SDL_Rect area{view.x, view.y, view.width, view.height};
    // From here SDL counts from the view's corner and cuts at its edges. The direct path does both
    // for itself, by adding the view's offset and intersecting.
    SDL_RenderSetViewport(renderer_, &area);
    const SDL_Rect clip{0, 0, view.width, view.height};
    SDL_RenderSetClipRect(renderer_, &clip);
}

// A window pixel with the alpha in the top byte and the colours where the window keeps them. Each
// colour is scaled by the alpha: 200 at alpha 128 becomes 100.
Uint32 Canvas::Premultiplied(SDL_Color c) const {
    const auto times = [&](Uint8 channel) {
        return static_cast<Uint32>(std::lround(channel * c.a / 255.0));
    };
    return static_cast<Uint32>(c.a) << 24 | times(c.r) << shifts_[0] | times(c.g) << shifts_[1] |
           times(c.b) << shifts_[2];
}

// The eye falls in the middle of the view, and y turns over because the view counts downwards. In
// a 1080 x 1920 view at 100 pixels per unit, a point one unit right of and above the eye lands at
// (640, 860).
Vec2 Canvas::ToView(const Vec3& world) const {
    return {static_cast<float>(view.width) * 0.5f + (world.x - eye.x) * pixelsPerUnit,
            static_cast<float>(view.height) * 0.5f - (world.y - eye.y) * pixelsPerUnit};
}

// Turns a pivot point and a scale into a box with its top left corner in view pixels. A negative
// scale becomes a flip and a positive size, with the pivot measured from the opposite side. With
// the pivot at the lower left and a box of 200 x 100 at (300, 400), the corner is (300, 300), or
// (100, 300) when flipped in x.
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

void Canvas::Copy(const Texture& t, const SDL_Rect& source, const Placed& p, SDL_Color colour) {
    SDL_Rect target{static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y)),
                    static_cast<int>(std::lround(p.w)), static_cast<int>(std::lround(p.h))};
    // A difference of one pixel comes from rounding, and scaling for it would blur the picture.
    // One of 100 x 50 placed at 100.6 x 50.3 rounds to 101 x 50 and is drawn as 100 x 50.
    if (std::abs(target.w - source.w) <= 1 && std::abs(target.h - source.h) <= 1) {
        target.w = source.w;
        target.h = source.h;
    }
    if (target.w <= 0 || target.h <= 0) return;
    // An opaque picture still needs blending when the tint's alpha fades it.
    const bool blend = !t.opaque || colour.a != 255;
    if (backdrop_) {
        // An opaque picture over the whole view would hide the backdrop entirely, so the backdrop
        // is dropped unpainted. Otherwise it has to be painted now, beneath this picture.
        const bool covers = !blend && target.x <= 0 && target.y <= 0 &&
                            target.x + target.w >= view.width && target.y + target.h >= view.height;
        if (covers) {
            backdrop_.reset();
        } else {
            Settle();
        }
    }
    const int flip = (p.flipX ? SDL_FLIP_HORIZONTAL : 0) | (p.flipY ? SDL_FLIP_VERTICAL : 0);
    if (window_) {
        CopyPixels(t, source, target, flip, colour);
        return;
    }
    if (!t.texture) return;
    if (batches_) {
        const SDL_BlendMode mode = blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE;
        // A batch has one texture and one blend mode. When either changes, the waiting quads are
        // drawn first, which keeps pictures in the order they were asked for. Opaque and
        // see-through pictures on the same sheet therefore split batches too.
        if (t.texture != batchTexture_ || mode != batchBlend_) {
            Flush();
            batchTexture_ = t.texture;
            batchBlend_ = mode;
        }
        // A picture with a texture of its own has no sheet size, so its own size is the divisor.
        // On a 2048 sheet, a 100 pixel wide picture at x 106 runs from 106 / 2048 to 206 / 2048.
        const float sheetW = static_cast<float>(t.sheetWidth > 0 ? t.sheetWidth : t.width);
        const float sheetH = static_cast<float>(t.sheetHeight > 0 ? t.sheetHeight : t.height);
        float u0 = static_cast<float>(t.x + source.x) / sheetW;
        float u1 = static_cast<float>(t.x + source.x + source.w) / sheetW;
        float v0 = static_cast<float>(t.y + source.y) / sheetH;
        float v1 = static_cast<float>(t.y + source.y + source.h) / sheetH;
        // Swapping the texture's edges mirrors the picture while the quad stays where it is.
        if (p.flipX) std::swap(u0, u1);
        if (p.flipY) std::swap(v0, v1);
        const auto x0 = static_cast<float>(target.x), y0 = static_cast<float>(target.y);
        const auto x1 = static_cast<float>(target.x + target.w);
        const auto y1 = static_cast<float>(target.y + target.h);
        // Corners go round from the top left, and two triangles share the diagonal. The second
        // quad of a batch starts at 4, so its indices are 4, 5, 6, 4, 6, 7.
        const int first = static_cast<int>(vertices_.size());
        vertices_.push_back({{x0, y0}, colour, {u0, v0}});
        vertices_.push_back({{x1, y0}, colour, {u1, v0}});
        vertices_.push_back({{x1, y1}, colour, {u1, v1}});
        vertices_.push_back({{x0, y1}, colour, {u0, v1}});
        for (const int corner : {0, 1, 2, 0, 2, 3})
            indices_.push_back(first + corner);
        return;
    }
    // These settings stay on the texture, so they are set for each copy, or the last tint would
    // carry over.
    SDL_SetTextureColorMod(t.texture, colour.r, colour.g, colour.b);
    SDL_SetTextureAlphaMod(t.texture, colour.a);
    SDL_SetTextureBlendMode(t.texture, blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    if (flip) {
        SDL_RenderCopyEx(renderer_, t.texture, &source, &target, 0, nullptr,
                         static_cast<SDL_RendererFlip>(flip));
    } else {
        SDL_RenderCopy(renderer_, t.texture, &source, &target);
    }
}

// The backdrop and the waiting quads were asked for earlier, so they are drawn first and this
// rectangle lands on top of them.
void Canvas::Fill(const SDL_FRect& area, SDL_Color colour) {
    Settle();
    Flush();
    if (window_) {
        // Whole pixels as SDL's renderer takes them: cut towards zero, at least one wide.
        FillPixels({static_cast<int>(area.x), static_cast<int>(area.y),
                    std::max(1, static_cast<int>(area.w)), std::max(1, static_cast<int>(area.h))},
                   colour);
        return;
    }
    // Blending an opaque colour costs SDL's software renderer a multiply per pixel for nothing.
    SDL_SetRenderDrawBlendMode(renderer_,
                               colour.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, colour.r, colour.g, colour.b, colour.a);
    SDL_RenderFillRectF(renderer_, &area);
}

void Canvas::Settle() {
    if (!backdrop_) return;
    const SDL_Color colour = *backdrop_;
    // Emptied before the call, because Fill calls Settle again: the second call finds no backdrop
    // and returns.
    backdrop_.reset();
    Fill({0, 0, static_cast<float>(view.width), static_cast<float>(view.height)}, colour);
}

// Needed after a frame's last drawing: without it the last batch would not be drawn, nor the
// backdrop of a frame with no pictures.
void Canvas::Finish() {
    Settle();
    Flush();
}

// Does nothing on the paths without batches, as no indices are gathered there. The blend mode is
// set at this point because the shared sheet is drawn in both modes in turn.
void Canvas::Flush() {
    if (indices_.empty()) return;
    SDL_SetTextureBlendMode(batchTexture_, batchBlend_);
    SDL_RenderGeometry(renderer_, batchTexture_, vertices_.data(),
                       static_cast<int>(vertices_.size()), indices_.data(),
                       static_cast<int>(indices_.size()));
    vertices_.clear();
    indices_.clear();
}

// Draws a picture straight into the window's pixels. The target is in view coordinates and is
// clipped to the view, so rows never run past its edges.
void Canvas::CopyPixels(const Texture& t, SDL_Rect source, const SDL_Rect& target, int flip,
                        SDL_Color colour) {
    if (!target_ || !t.pixels) return;
    SDL_Rect shown{0, 0, view.width, view.height};
    if (!SDL_IntersectRect(&shown, &target, &shown)) return;
    const Uint32* from = static_cast<const Uint32*>(t.pixels->pixels);
    int pitch = t.pixels->pitch / 4;
    if (source.w != target.w || source.h != target.h || flip) {
        // A picture drawn at another size than its own, or mirrored: a copy at the drawn size.
        scratch_.resize(static_cast<std::size_t>(target.w) * static_cast<std::size_t>(target.h));
        // The surface is a wrapper around the scratch pixels: freeing it below leaves them in
        // place for the flips and the drawing.
        SDL_Surface* into = SDL_CreateRGBSurfaceWithFormatFrom(scratch_.data(), target.w, target.h,
                                                               32, target.w * 4, alphaFormat_);
        if (!into) return;
        const SDL_Rect whole{0, 0, target.w, target.h};
        const bool made = SDL_SoftStretchLinear(t.pixels, &source, into, &whole) == 0;
        SDL_FreeSurface(into);
        if (!made) return;
        if (flip & SDL_FLIP_HORIZONTAL) {
            for (int y = 0; y < target.h; ++y) {
                auto* row = scratch_.data() + static_cast<std::ptrdiff_t>(y) * target.w;
                std::reverse(row, row + target.w);
            }
        }
        if (flip & SDL_FLIP_VERTICAL) {
            // Rows are swapped in pairs from the outside in; with an odd height the middle one
            // stays where it is.
            for (int y = 0; y < target.h / 2; ++y) {
                std::swap_ranges(
                    scratch_.data() + static_cast<std::ptrdiff_t>(y) * target.w,
                    scratch_.data() + static_cast<std::ptrdiff_t>(y + 1) * target.w,
                    scratch_.data() + static_cast<std::ptrdiff_t>(target.h - 1 - y) * target.w);
            }
        }
        // The drawn-size copy now stands in for the picture, so the loop below reads both cases
        // alike.
        from = scratch_.data();
        pitch = target.w;
        source = whole;
    }
    const bool plain = colour.r == 255 && colour.g == 255 && colour.b == 255 && colour.a == 255;
    const Uint32 tint = Premultiplied(colour);
    const int outPitch = target_->pitch / 4;
    auto* out = static_cast<Uint32*>(target_->pixels);
    for (int y = shown.y; y < shown.y + shown.h; ++y) {
        Uint32* to = out + static_cast<std::ptrdiff_t>(view.y + y) * outPitch + view.x + shown.x;
        // Clipped pixels are skipped in the source too: with the target at x -30, the first shown
        // column is 30 pixels into the picture.
        const Uint32* row = from + static_cast<std::ptrdiff_t>(source.y + y - target.y) * pitch +
                            source.x + (shown.x - target.x);
        // Rows that need neither tint nor alpha are simply copied. An opaque picture with a tint
        // takes the last branch, since its colours or alpha change.
        if (plain && t.opaque) {
            std::copy(row, row + shown.w, to);
        } else if (plain) {
            blend::Over(to, row, shown.w);
        } else {
            blend::OverTinted(to, row, shown.w, tint);
        }
    }
}

void Canvas::FillPixels(const SDL_Rect& area, SDL_Color colour) {
    if (!target_) return;
    SDL_Rect shown{0, 0, view.width, view.height};
    // FillOver checks no bounds, so the clipping here is what keeps it inside the view; an area
    // wholly outside ends here.
    if (!SDL_IntersectRect(&shown, &area, &shown)) return;
    const Uint32 pixel = Premultiplied(colour);
    const int outPitch = target_->pitch / 4;
    auto* out = static_cast<Uint32*>(target_->pixels);
    for (int y = shown.y; y < shown.y + shown.h; ++y)
        blend::FillOver(out + static_cast<std::ptrdiff_t>(view.y + y) * outPitch + view.x + shown.x,
                        shown.w, pixel);
}

}  // namespace media
