/*
 * Loads every SVG of a folder as text, works out its natural size, and turns it into textures at
 * up to four sizes, each half the one before. RasteriseAll builds the full size for the current
 * view height, and Pick adds the smaller ones when something is first drawn that small. Draw
 * places an image, fits it to the art's shape, picks a size and copies it, cutting it for a
 * partial fill. Until RasteriseAll has run there are no textures, and images with a sprite draw
 * nothing.
 */
#include "platform/media/sprites.hpp"

#include <SDL_image.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <sstream>

#include "app/run_errors.hpp"
#include "engine/ui/sprite.hpp"
#include "engine/ui/ui.hpp"
#include "platform/media/files.hpp"

namespace media {

using app::RunError;

namespace {

// The art is drawn in layout units of a 1080 x 1920 screen: a sprite's natural size is its size
// there, and it is rasterised at that size times the view's pixels per layout unit.
constexpr float kReferenceHeight = 1920;

// The number in `name="..."` inside the <svg> tag, or 0.
float SvgAttribute(const std::string& tag, const std::string& name) {
    // The leading space keeps "width" from matching inside a longer name such as stroke-width.
    const std::string key = " " + name + "=\"";
    const auto at = tag.find(key);
    if (at == std::string::npos) return 0;
    // strtof stops at the first character that isn't part of a number, so "64px" gives 64.
    return std::strtof(tag.c_str() + at + key.size(), nullptr);
}

// A sprite's natural size: its width and height attributes, or its viewBox.
bool SvgSize(const std::string& svg, float& width, float& height) {
    const auto open = svg.find("<svg");
    if (open == std::string::npos) return false;
    const auto close = svg.find('>', open);
    std::string tag =
        svg.substr(open, close == std::string::npos ? std::string::npos : close - open);
    // Attributes may be separated by line breaks or tabs; turning these into spaces lets the
    // searches for a space and a name find them.
    std::replace_if(
        tag.begin(), tag.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); },
        ' ');
    width = SvgAttribute(tag, "width");
    height = SvgAttribute(tag, "height");
    if (width <= 0 || height <= 0) {
        // A viewBox of "0 0 64 32" gives 64 by 32. The 10 skips the searched text itself, up to
        // and including the quote.
        const auto box = tag.find(" viewBox=\"");
        if (box != std::string::npos) {
            std::istringstream numbers(tag.substr(box + 10));
            float x = 0, y = 0;
            numbers >> x >> y >> width >> height;
        }
    }
    return width > 0 && height > 0;
}

}  // namespace

Sprites::Sprites(Canvas& canvas, std::filesystem::path dir)
    : canvas_(canvas), dir_(std::move(dir)) {
    std::error_code error;
    if (!std::filesystem::is_directory(dir_, error))
        throw RunError("no sprites folder at " + dir_.string());
    for (const auto& entry : std::filesystem::directory_iterator(dir_, error)) {
        if (entry.path().extension() != ".svg") continue;
        Art art;
        art.file = entry.path();
        art.svg = ReadFile(art.file, "sprite");
        if (!SvgSize(art.svg, art.width, art.height))
            throw RunError("the sprite " + art.file.string() + " has no width and height");
        // The key is the address of the name that the engine keeps for this text, not the text
        // itself. Lookups compare pointers, so they must go through an engine::Sprite's name().
        const engine::Sprite sprite(entry.path().stem().string());
        art_[&sprite.name()] = std::move(art);
    }
}

Sprites::~Sprites() {
    for (auto& [name, art] : art_) {
        for (auto& level : art.levels)
            Release(level);
    }
}

void Sprites::Check() const {
    engine::Sprite::ForEachName([&](const std::string& name) {
        // An empty name stands for no sprite and needs no file.
        if (!name.empty() && !art_.contains(&name))
            throw RunError("the sprite " + (dir_ / (name + ".svg")).string() + " is missing");
    });
}

Sprites::Art* Sprites::Find(const engine::Sprite& sprite) {
    const auto it = art_.find(&sprite.name());
    return it == art_.end() ? nullptr : &it->second;
}

// Builds one size of a picture, replacing what was there. In a view 960 pixels high, art 100 units
// wide is 50 pixels wide at level 0 and 25 at level 1; the size never drops below one pixel.
void Sprites::Rasterise(Art& art, int level) {
    const float scale =
        static_cast<float>(rasterHeight_) / kReferenceHeight / static_cast<float>(1 << level);
    const int width = std::max(1, static_cast<int>(std::lround(art.width * scale)));
    const int height = std::max(1, static_cast<int>(std::lround(art.height * scale)));
    // The stream reads art.svg in place, and the SVG loader leaves it open, so it is closed here
    // whether or not the load worked.
    SDL_RWops* bytes = SDL_RWFromConstMem(art.svg.data(), static_cast<int>(art.svg.size()));
    SDL_Surface* surface = IMG_LoadSizedSVG_RW(bytes, width, height);
    SDL_RWclose(bytes);
    if (!surface)
        throw RunError("can't read the sprite " + art.file.string() + ": " + IMG_GetError());
    auto& out = art.levels[static_cast<std::size_t>(level)];
    Release(out);
    out = canvas_.UploadShared(surface);
    if (!out.ready())
        throw RunError("can't make a texture for " + art.file.string() + ": " + SDL_GetError());
}

void Sprites::RasteriseAll() {
    // Set first, because Rasterise takes its scale from it.
    rasterHeight_ = canvas_.view.height;
    for (auto& [name, art] : art_) {
        for (auto& level : art.levels)
            Release(level);
    }
    // Every level has been released by now, so no art still holds a texture when the canvas
    // forgets the shared ones.
    canvas_.ForgetShared();
    for (auto& [name, art] : art_)
        Rasterise(art, 0);
}

const Texture* Sprites::Pick(Art& art, float width, float height) {
    const auto& full = art.levels[0];
    if (!full.ready()) return nullptr;
    int level = 0;
    // Goes down a level while the next one still covers the drawn size in both directions. A 200
    // by 200 picture drawn at 60 by 60 stops at level 1: 100 is enough, 50 is not.
    while (level + 1 < kLevels) {
        const float shrink = static_cast<float>(1 << (level + 1));
        if (static_cast<float>(full.width) / shrink < width ||
            static_cast<float>(full.height) / shrink < height)
            break;
        ++level;
    }
    auto& chosen = art.levels[static_cast<std::size_t>(level)];
    // Smaller sizes are made on first use, so this call can throw in the middle of a frame. The
    // returned pointer refers to the art's own slot, whose texture the next RasteriseAll replaces.
    if (!chosen.ready()) Rasterise(art, level);
    return &chosen;
}

void Sprites::Draw(const engine::Image& image, const engine::Vec3& position,
                   const engine::Vec3& scale, const engine::RectTransform* rect) {
    if (!image.enabled || image.color.a <= 0) return;
    Placed p = canvas_.Place(position, scale, rect);
    if (canvas_.OffView(p)) return;
    const SDL_Color colour{Channel(image.color.r), Channel(image.color.g), Channel(image.color.b),
                           Channel(image.color.a)};
    if (!image.sprite) {
        // A plain image is a tinted rectangle (dimmers, bars).
        canvas_.Fill(
            {p.x, p.y, image.filled ? p.w * std::clamp(image.fillAmount, 0.0f, 1.0f) : p.w, p.h},
            colour);
        return;
    }
    Art* art = Find(image.sprite);
    if (!art) return;
    // Shrinks the longer side and centres the picture in its rectangle: square art in a 200 by 100
    // rectangle becomes 100 by 100, moved right by 50.
    if (image.preserveAspect) {
        const float aspect = art->width / art->height;
        if (p.w > p.h * aspect) {
            const float w = p.h * aspect;
            p.x += (p.w - w) * 0.5f;
            p.w = w;
        } else {
            const float h = p.w / aspect;
            p.y += (p.h - h) * 0.5f;
            p.h = h;
        }
    }
    // The size is picked before the fill cuts the width, so a bar keeps the same texture as it
    // grows.
    const Texture* t = Pick(*art, p.w, p.h);
    if (!t) return;
    SDL_Rect source{0, 0, t->width, t->height};
    if (image.filled) {
        // Horizontal fill from the left: progress bars.
        const float fill = std::clamp(image.fillAmount, 0.0f, 1.0f);
        // Source and target are cut by the same share, so the picture is revealed and not
        // squeezed: a fill of 0.25 takes 50 of 200 pixels. A share that rounds to no pixels draws
        // nothing.
        source.w = static_cast<int>(std::lround(static_cast<float>(t->width) * fill));
        p.w *= fill;
        if (source.w <= 0) return;
    }
    canvas_.Copy(*t, source, p, colour);
}

}  // namespace media
