#include "platform/media/scene_renderer.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/run_errors.hpp"
#include "engine/anim/animator.hpp"
#include "engine/core/bit_cast.hpp"
#include "engine/core/world.hpp"
#include "engine/data/registry.hpp"
#include "engine/ui/raw_image.hpp"
#include "engine/ui/ui.hpp"

namespace media {

using app::RunError;
using engine::Vec2;
using engine::Vec3;

namespace {

// The art is drawn in layout units of a 1080 x 1920 screen: a sprite's natural size is its size
// there, and it is rasterised at that size times the view's pixels per layout unit.
constexpr float kReferenceHeight = 1920;
// Smaller copies of each picture (half, quarter, eighth), made when something is drawn that small,
// so that small balloons stay as crisp as big ones.
constexpr int kLevels = 4;
// A resize rasterises the art again once the size has held still this long.
constexpr std::uint64_t kSettleMs = 150;
// Labels not drawn for this many frames give their texture back.
constexpr std::int64_t kTextKeepFrames = 120;

constexpr SDL_Color kLetterbox{16, 22, 36, 255};

// The game's fonts from Debian's packages: rounded Quicksand, DejaVu when it lacks a letter.
constexpr std::array<const char*, 2> kFontFiles = {
    "/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
};

std::string ReadFile(const std::filesystem::path& file, const char* what) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    if (in) bytes << in.rdbuf();
    if (!in || in.bad())
        throw RunError(std::string("can't read the ") + what + " " + file.string());
    return bytes.str();
}

// The number in `name="..."` inside the <svg> tag, or 0.
float SvgAttribute(const std::string& tag, const std::string& name) {
    const std::string key = " " + name + "=\"";
    const auto at = tag.find(key);
    if (at == std::string::npos) return 0;
    return std::strtof(tag.c_str() + at + key.size(), nullptr);
}

// A sprite's natural size: its width and height attributes, or its viewBox.
bool SvgSize(const std::string& svg, float& width, float& height) {
    const auto open = svg.find("<svg");
    if (open == std::string::npos) return false;
    const auto close = svg.find('>', open);
    std::string tag =
        svg.substr(open, close == std::string::npos ? std::string::npos : close - open);
    std::replace_if(
        tag.begin(), tag.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); },
        ' ');
    width = SvgAttribute(tag, "width");
    height = SvgAttribute(tag, "height");
    if (width <= 0 || height <= 0) {
        const auto box = tag.find(" viewBox=\"");
        if (box != std::string::npos) {
            std::istringstream numbers(tag.substr(box + 10));
            float x = 0, y = 0;
            numbers >> x >> y >> width >> height;
        }
    }
    return width > 0 && height > 0;
}

Uint8 Channel(float value) {
    return static_cast<Uint8>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

// A well-mixed number from a burst and a particle, so that every burst scatters its own way.
std::uint32_t Mix(std::uint64_t a, std::uint64_t b) {
    std::uint64_t x = a * 0x9E3779B97F4A7C15ull + b + 0x632BE59BD9B4E019ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return static_cast<std::uint32_t>(x ^ (x >> 31));
}

float Unit(std::uint32_t bits) {
    return static_cast<float>(bits & 0xFFFFFFu) / static_cast<float>(0x1000000);
}

// Bright confetti for a pop burst that the scene leaves white.
constexpr std::array<SDL_Color, 6> kConfetti = {{{255, 92, 92, 255},
                                                 {255, 196, 61, 255},
                                                 {92, 214, 120, 255},
                                                 {77, 171, 255, 255},
                                                 {196, 120, 255, 255},
                                                 {255, 128, 200, 255}}};

struct Texture {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
    bool opaque = false;  // no see-through pixel: drawn without blending unless faded
};

// Whether every pixel of a 32-bit surface with alpha is fully opaque (the sky).
bool Opaque(SDL_Surface* surface) {
    if (!surface->format->Amask || surface->format->BytesPerPixel != 4)
        return !surface->format->Amask;
    const Uint32 mask = surface->format->Amask;
    for (int y = 0; y < surface->h; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(
            static_cast<const Uint8*>(surface->pixels) + y * surface->pitch);
        for (int x = 0; x < surface->w; ++x) {
            if ((row[x] & mask) != mask) return false;
        }
    }
    return true;
}

void Release(Texture& t) {
    if (t.texture) SDL_DestroyTexture(t.texture);
    t = {};
}

struct SpriteArt {
    std::filesystem::path file;
    std::string svg;
    float width = 0, height = 0;  // layout units
    std::array<Texture, kLevels> levels{};
};

struct Label {
    std::string text;
    int pixels = 0;
    int wrap = 0;
    int column = 0;
    Texture texture;
    Texture shadow;  // a soft outline under light text, or the label's own outline
    int outline = 0;
    int asked = 0;  // the outline's width the scene asked for, pixels (0: the soft one)
    std::int64_t lastFrame = 0;
};

void Release(Label& label) {
    Release(label.texture);
    Release(label.shadow);
}

// Where an object's rectangle lands on the view, in pixels, y down.
struct Placed {
    float x = 0, y = 0, w = 0, h = 0;
    bool flipX = false, flipY = false;
};

}  // namespace

View FitView(int drawableWidth, int drawableHeight) {
    int width = std::min(drawableWidth, drawableHeight * 9 / 16);
    width -= width % 9;
    width = std::max(width, 9);
    const int height = width / 9 * 16;
    return {(drawableWidth - width) / 2, (drawableHeight - height) / 2, width, height};
}

struct SceneRenderer::Impl {
    SDL_Renderer* renderer = nullptr;
    std::filesystem::path spriteDir;
    std::unordered_map<const std::string*, SpriteArt> sprites;  // by the interned sprite name
    SpriteArt* shard = nullptr;
    SpriteArt* puff = nullptr;

    std::array<std::string, kFontFiles.size()> fontBytes;
    std::array<TTF_Font*, kFontFiles.size()> fonts{};
    std::array<int, kFontFiles.size()> fontPixels{};
    bool ttfStarted = false;
    std::unordered_map<std::uint64_t, Label> labels;  // by the label's component serial
    // Pictures from pixels (downloaded icons) or the game's PNGs, uploaded once each: textures
    // never change once made.
    std::filesystem::path assetDir;
    std::unordered_map<const engine::Texture*, Texture> rawTextures;
    std::vector<engine::TexturePtr> rawKept;  // keeps each uploaded picture's key alive

    View view;
    int rasterHeight = 0;  // the view height the pictures are rasterised for
    std::uint64_t viewChangedAt = 0;
    std::int64_t frame = 0;

    const engine::ComponentType* imageType = nullptr;
    const engine::ComponentType* textType = nullptr;
    const engine::ComponentType* rectType = nullptr;
    const engine::ComponentType* outlineType = nullptr;
    const engine::ComponentType* rawImageType = nullptr;
    const engine::ComponentType* particleType = nullptr;
    engine::Ref<engine::Camera> camera;

    // This frame's camera.
    float pixelsPerUnit = 1;
    Vec3 eye{};
    double now = 0;

    ~Impl() {
        for (auto& [name, art] : sprites) {
            for (auto& level : art.levels)
                Release(level);
        }
        for (auto& [serial, label] : labels)
            Release(label);
        for (auto& [key, texture] : rawTextures)
            Release(texture);
        for (auto* font : fonts) {
            if (font) TTF_CloseFont(font);
        }
        if (ttfStarted) TTF_Quit();
    }

    void LoadSprites() {
        std::error_code error;
        if (!std::filesystem::is_directory(spriteDir, error))
            throw RunError("no sprites folder at " + spriteDir.string());
        for (const auto& entry : std::filesystem::directory_iterator(spriteDir, error)) {
            if (entry.path().extension() != ".svg") continue;
            SpriteArt art;
            art.file = entry.path();
            art.svg = ReadFile(art.file, "sprite");
            if (!SvgSize(art.svg, art.width, art.height))
                throw RunError("the sprite " + art.file.string() + " has no width and height");
            const engine::Sprite sprite(entry.path().stem().string());
            sprites[&sprite.name()] = std::move(art);
        }
        shard = Find(engine::Sprite("particle_pop"));
        puff = Find(engine::Sprite("particle_bomb"));
    }

    void LoadFonts() {
        if (TTF_Init() != 0) throw RunError(std::string("can't start SDL_ttf: ") + TTF_GetError());
        ttfStarted = true;
        for (std::size_t i = 0; i < kFontFiles.size(); ++i) {
            std::error_code error;
            if (!std::filesystem::is_regular_file(kFontFiles[i], error)) continue;
            fontBytes[i] = ReadFile(kFontFiles[i], "font");
            fonts[i] = TTF_OpenFontRW(
                SDL_RWFromConstMem(fontBytes[i].data(), static_cast<int>(fontBytes[i].size())), 1,
                32);
            if (!fonts[i])
                throw RunError(std::string("can't read the font ") + kFontFiles[i] + ": " +
                               TTF_GetError());
            fontPixels[i] = 32;
            TTF_SetFontHinting(fonts[i], TTF_HINTING_LIGHT);
        }
        if (!fonts[0] && !fonts[1])
            throw RunError(std::string("no font: the game needs ") + kFontFiles[0] +
                           " (fonts-quicksand) or " + kFontFiles[1] + " (fonts-dejavu-core)");
    }

    SpriteArt* Find(const engine::Sprite& sprite) {
        const auto it = sprites.find(&sprite.name());
        return it == sprites.end() ? nullptr : &it->second;
    }

    void Rasterise(SpriteArt& art, int level) {
        const float scale =
            static_cast<float>(rasterHeight) / kReferenceHeight / static_cast<float>(1 << level);
        const int width = std::max(1, static_cast<int>(std::lround(art.width * scale)));
        const int height = std::max(1, static_cast<int>(std::lround(art.height * scale)));
        SDL_RWops* bytes = SDL_RWFromConstMem(art.svg.data(), static_cast<int>(art.svg.size()));
        SDL_Surface* surface = IMG_LoadSizedSVG_RW(bytes, width, height);
        SDL_RWclose(bytes);
        if (!surface)
            throw RunError("can't read the sprite " + art.file.string() + ": " + IMG_GetError());
        auto& out = art.levels[static_cast<std::size_t>(level)];
        Release(out);
        out.texture = SDL_CreateTextureFromSurface(renderer, surface);
        out.width = surface->w;
        out.height = surface->h;
        out.opaque = Opaque(surface);
        SDL_FreeSurface(surface);
        if (!out.texture)
            throw RunError("can't make a texture for " + art.file.string() + ": " + SDL_GetError());
        SDL_SetTextureBlendMode(out.texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(out.texture, SDL_ScaleModeLinear);
    }

    void RasteriseAll() {
        rasterHeight = view.height;
        for (auto& [name, art] : sprites) {
            for (auto& level : art.levels)
                Release(level);
            Rasterise(art, 0);
        }
    }

    // The smallest copy of the picture that is still at least as big as it is drawn.
    const Texture* Pick(SpriteArt& art, float width, float height) {
        const auto& full = art.levels[0];
        if (!full.texture) return nullptr;
        int level = 0;
        while (level + 1 < kLevels) {
            const float shrink = static_cast<float>(1 << (level + 1));
            if (static_cast<float>(full.width) / shrink < width ||
                static_cast<float>(full.height) / shrink < height)
                break;
            ++level;
        }
        auto& chosen = art.levels[static_cast<std::size_t>(level)];
        if (!chosen.texture) Rasterise(art, level);
        return &chosen;
    }

    Vec2 ToView(const Vec3& world) const {
        return {static_cast<float>(view.width) * 0.5f + (world.x - eye.x) * pixelsPerUnit,
                static_cast<float>(view.height) * 0.5f - (world.y - eye.y) * pixelsPerUnit};
    }

    Placed Place(const Vec3& position, const Vec3& scale, const engine::RectTransform* rect) const {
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

    bool OffView(const Placed& p) const {
        return p.w < 0.5f || p.h < 0.5f || p.x > static_cast<float>(view.width) ||
               p.y > static_cast<float>(view.height) || p.x + p.w < 0 || p.y + p.h < 0;
    }

    // Copies a texture to whole pixels; a picture drawn at its rasterised size lands one to one.
    void Copy(const Texture& t, const SDL_Rect& source, const Placed& p, SDL_Color colour) {
        SDL_Rect target{static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y)),
                        static_cast<int>(std::lround(p.w)), static_cast<int>(std::lround(p.h))};
        if (std::abs(target.w - source.w) <= 1 && std::abs(target.h - source.h) <= 1) {
            target.w = source.w;
            target.h = source.h;
        }
        if (target.w <= 0 || target.h <= 0) return;
        SDL_SetTextureColorMod(t.texture, colour.r, colour.g, colour.b);
        SDL_SetTextureAlphaMod(t.texture, colour.a);
        SDL_SetTextureBlendMode(
            t.texture, t.opaque && colour.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        const int flip = (p.flipX ? SDL_FLIP_HORIZONTAL : 0) | (p.flipY ? SDL_FLIP_VERTICAL : 0);
        if (flip) {
            SDL_RenderCopyEx(renderer, t.texture, &source, &target, 0, nullptr,
                             static_cast<SDL_RendererFlip>(flip));
        } else {
            SDL_RenderCopy(renderer, t.texture, &source, &target);
        }
    }

    void DrawImage(const engine::Image& image, const Vec3& position, const Vec3& scale,
                   const engine::RectTransform* rect) {
        if (!image.enabled || image.color.a <= 0) return;
        Placed p = Place(position, scale, rect);
        if (OffView(p)) return;
        const SDL_Color colour{Channel(image.color.r), Channel(image.color.g),
                               Channel(image.color.b), Channel(image.color.a)};
        if (!image.sprite) {
            // A plain image is a tinted rectangle (dimmers, bars).
            SDL_SetRenderDrawColor(renderer, colour.r, colour.g, colour.b, colour.a);
            const SDL_FRect area{
                p.x, p.y, image.filled ? p.w * std::clamp(image.fillAmount, 0.0f, 1.0f) : p.w, p.h};
            SDL_RenderFillRectF(renderer, &area);
            return;
        }
        SpriteArt* art = Find(image.sprite);
        if (!art) return;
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
        const Texture* t = Pick(*art, p.w, p.h);
        if (!t) return;
        SDL_Rect source{0, 0, t->width, t->height};
        if (image.filled) {
            // Horizontal fill from the left: progress bars.
            const float fill = std::clamp(image.fillAmount, 0.0f, 1.0f);
            source.w = static_cast<int>(std::lround(static_cast<float>(t->width) * fill));
            p.w *= fill;
            if (source.w <= 0) return;
        }
        Copy(*t, source, p, colour);
    }

    TTF_Font* FontFor(const std::string& text) {
        TTF_Font* first = fonts[0] ? fonts[0] : fonts[1];
        if (!fonts[0] || !fonts[1]) return first;
        // Quicksand has the Latin letters and digits; anything else goes to DejaVu.
        for (std::size_t i = 0; i < text.size();) {
            const auto lead = static_cast<unsigned char>(text[i]);
            const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            std::uint32_t code = length == 1 ? lead : lead & (0x7Fu >> length);
            for (int k = 1; k < length && i + static_cast<std::size_t>(k) < text.size(); ++k)
                code = (code << 6) |
                       (static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) & 0x3Fu);
            i += static_cast<std::size_t>(length);
            if (code >= 0x20 && !TTF_GlyphIsProvided32(fonts[0], code)) return fonts[1];
        }
        return fonts[0];
    }

    void RenderLabel(Label& label) {
        TTF_Font* font = FontFor(label.text);
        const std::size_t which = font == fonts[0] ? 0 : 1;
        if (fontPixels[which] != label.pixels) {
            TTF_SetFontSize(font, label.pixels);
            fontPixels[which] = label.pixels;
        }
        TTF_SetFontWrappedAlign(font, label.column == 0   ? TTF_WRAPPED_ALIGN_LEFT
                                      : label.column == 1 ? TTF_WRAPPED_ALIGN_CENTER
                                                          : TTF_WRAPPED_ALIGN_RIGHT);
        int width = 0;
        TTF_SizeUTF8(font, label.text.c_str(), &width, nullptr);
        const Uint32 wrap =
            width > label.wrap && label.wrap > 0 ? static_cast<Uint32>(label.wrap) : 0;
        Release(label);
        // Rendered white and tinted when drawn: a label that only changes colour or fades is
        // never rendered again.
        label.texture = RenderWhite(font, label.text, wrap);
        label.outline = label.asked > 0 ? label.asked : std::max(1, label.pixels / 14);
        TTF_SetFontOutline(font, label.outline);
        label.shadow = RenderWhite(font, label.text, wrap);
        TTF_SetFontOutline(font, 0);
    }

    Texture RenderWhite(TTF_Font* font, const std::string& text, Uint32 wrap) {
        Texture out;
        SDL_Surface* surface =
            TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), {255, 255, 255, 255}, wrap);
        if (!surface) return out;
        out.texture = SDL_CreateTextureFromSurface(renderer, surface);
        out.width = surface->w;
        out.height = surface->h;
        SDL_FreeSurface(surface);
        if (out.texture) SDL_SetTextureScaleMode(out.texture, SDL_ScaleModeLinear);
        return out;
    }

    void DrawText(const engine::Text& text, const Vec3& position, const Vec3& scale,
                  const engine::RectTransform* rect, const engine::Outline* outline) {
        if (!text.enabled || text.text.empty() || text.color.a <= 0) return;
        const Placed box = Place(position, scale, rect);
        const int pixels =
            static_cast<int>(std::lround(text.fontSize * std::fabs(scale.y) * pixelsPerUnit));
        if (pixels < 3) return;
        const int column = std::clamp(text.alignment, 0, 8) % 3;
        const int row = std::clamp(text.alignment, 0, 8) / 3;
        const int wrap = static_cast<int>(box.w);
        const int asked =
            outline ? std::clamp(static_cast<int>(std::lround(outline->effectDistance *
                                                              std::fabs(scale.y) * pixelsPerUnit)),
                                 1, 64)
                    : 0;

        auto [it, fresh] = labels.try_emplace(text.serial());
        Label& label = it->second;
        if (fresh || label.pixels != pixels || label.wrap != wrap || label.column != column ||
            label.text != text.text || label.asked != asked) {
            label.text = text.text;
            label.asked = asked;
            label.pixels = std::min(pixels, 512);
            label.wrap = wrap;
            label.column = column;
            RenderLabel(label);
        }
        label.lastFrame = frame;
        if (!label.texture.texture) return;
        Placed p;
        p.w = static_cast<float>(label.texture.width);
        p.h = static_cast<float>(label.texture.height);
        p.x = box.x + (box.w - p.w) * 0.5f * static_cast<float>(column);
        p.y = box.y + (box.h - p.h) * 0.5f * static_cast<float>(row);
        if (OffView(p)) return;
        const auto& c = text.color;
        if (outline && label.shadow.texture) {
            // The rim all round the letters: the outlined rendering, centred on them.
            const auto& e = outline->effectColor;
            Placed under = p;
            under.x -= static_cast<float>(label.outline);
            under.y -= static_cast<float>(label.outline);
            under.w = static_cast<float>(label.shadow.width);
            under.h = static_cast<float>(label.shadow.height);
            Copy(label.shadow, {0, 0, label.shadow.width, label.shadow.height}, under,
                 {Channel(e.r), Channel(e.g), Channel(e.b), Channel(e.a * c.a)});
        } else if (label.shadow.texture && 0.3f * c.r + 0.55f * c.g + 0.15f * c.b > 0.6f) {
            Placed under = p;
            const auto soft = static_cast<float>(label.outline);
            under.x -= soft;
            under.y -= soft - std::max(1.0f, static_cast<float>(label.pixels) / 18.0f);
            under.w = static_cast<float>(label.shadow.width);
            under.h = static_cast<float>(label.shadow.height);
            Copy(label.shadow, {0, 0, label.shadow.width, label.shadow.height}, under,
                 {24, 38, 74, Channel(c.a * 0.45f)});
        }
        Copy(label.texture, {0, 0, label.texture.width, label.texture.height}, p,
             {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)});
    }

    // A burst while the system plays: shards fly out from the object, slow down and fade.
    void DrawBurst(const engine::ParticleSystem& system, const Vec3& position, const Vec3& scale) {
        if (!system.playing || system.duration <= 0) return;
        const float age = static_cast<float>(now - static_cast<double>(system.startedAt));
        if (age < 0 || age > system.duration) return;
        const auto& name = system.gameObject().name();
        const bool bomb = name.find("omb") != std::string::npos;
        SpriteArt* art = bomb && puff ? puff : shard;
        if (!art) return;
        const float t = age / system.duration;
        const float unit = std::fabs(scale.y) * pixelsPerUnit;  // pixels per layout unit
        const Vec2 centre = ToView(position);
        const int count = std::clamp(system.count, 0, 64);
        const bool white =
            system.color.r >= 0.99f && system.color.g >= 0.99f && system.color.b >= 0.99f;
        std::uint64_t seed = system.serial();
        seed = seed * 31 + engine::BitCast<std::uint32_t>(system.startedAt);
        for (int i = 0; i < count; ++i) {
            const std::uint32_t bits = Mix(seed, static_cast<std::uint64_t>(i));
            const float angle = 2.0f * std::numbers::pi_v<float> *
                                (static_cast<float>(i) + Unit(bits)) / static_cast<float>(count);
            const float speed = system.speed * (0.35f + 0.65f * Unit(bits >> 8));
            const float distance = speed * age * (1.0f - 0.5f * t) * unit;
            const float fall = 0.5f * 700.0f * age * age * unit;  // a little gravity
            const float size = (bomb ? 230.0f : 130.0f) * (0.6f + 0.4f * Unit(bits >> 16)) *
                               (1.0f - 0.5f * t) * unit;
            Placed p;
            p.w = p.h = size;
            p.x = centre.x + std::cos(angle) * distance - size * 0.5f;
            p.y = centre.y - std::sin(angle) * distance + fall - size * 0.5f;
            if (OffView(p)) continue;
            const Texture* texture = Pick(*art, size, size);
            if (!texture) return;
            // The blast's puffs have their own fire colours; a pop's shards take the system's
            // colour, or confetti colours when it leaves them white.
            SDL_Color colour = bomb    ? SDL_Color{255, 255, 255, 255}
                               : white ? kConfetti[bits % kConfetti.size()]
                                       : SDL_Color{Channel(system.color.r), Channel(system.color.g),
                                                   Channel(system.color.b), 255};
            colour.a = Channel(system.color.a * (1.0f - t * t * t));
            Copy(*texture, {0, 0, texture->width, texture->height}, p, colour);
        }
    }

    Texture* RawTexture(const engine::TexturePtr& picture) {
        if (auto it = rawTextures.find(picture.get()); it != rawTextures.end()) return &it->second;
        Texture out;
        SDL_Surface* surface = nullptr;
        if (picture->hasPixels()) {
            surface = SDL_CreateRGBSurfaceWithFormatFrom(
                const_cast<std::uint8_t*>(picture->rgba.data()), picture->width, picture->height,
                32, picture->width * 4, SDL_PIXELFORMAT_RGBA32);
        } else {
            surface = IMG_Load((assetDir / (picture->name + ".png")).string().c_str());
        }
        if (surface) {
            out.texture = SDL_CreateTextureFromSurface(renderer, surface);
            out.width = surface->w;
            out.height = surface->h;
            SDL_FreeSurface(surface);
            if (out.texture) SDL_SetTextureScaleMode(out.texture, SDL_ScaleModeLinear);
        }
        rawKept.push_back(picture);
        return &rawTextures.emplace(picture.get(), out).first->second;
    }

    void DrawRawImage(const engine::RawImage& image, const Vec3& position, const Vec3& scale,
                      const engine::RectTransform* rect) {
        if (!image.enabled || !image.texture || image.color.a <= 0) return;
        const Placed p = Place(position, scale, rect);
        if (OffView(p)) return;
        Texture* t = RawTexture(image.texture);
        if (!t || !t->texture) return;
        const SDL_Color colour{Channel(image.color.r), Channel(image.color.g),
                               Channel(image.color.b), Channel(image.color.a)};
        Copy(*t, {0, 0, t->width, t->height}, p, colour);
    }

    void DrawObject(const engine::GameObject& object, const Vec3& parentPosition,
                    const Vec3& parentScale) {
        if (!object.activeSelf()) return;
        const Vec3 position = parentPosition + object.localPosition() * parentScale;
        const Vec3 scale = object.localScale() * parentScale;
        const auto& components = object.components();
        const engine::RectTransform* rect = nullptr;
        const engine::Outline* outline = nullptr;
        for (const auto& c : components) {
            if (c->destroyed()) continue;
            if (c->type() == rectType && !rect) {
                rect = static_cast<const engine::RectTransform*>(c.get());
            } else if (c->type() == outlineType && c->enabled) {
                outline = static_cast<const engine::Outline*>(c.get());
            }
        }
        for (const auto& c : components) {
            if (c->destroyed()) continue;
            const auto* type = c->type();
            if (type == imageType) {
                DrawImage(static_cast<const engine::Image&>(*c), position, scale, rect);
            } else if (type == textType) {
                DrawText(static_cast<const engine::Text&>(*c), position, scale, rect, outline);
            } else if (type == particleType) {
                DrawBurst(static_cast<const engine::ParticleSystem&>(*c), position, scale);
            } else if (type == rawImageType) {
                DrawRawImage(static_cast<const engine::RawImage&>(*c), position, scale, rect);
            }
        }
        for (auto* child = object.firstChild(); child; child = child->nextSibling())
            DrawObject(*child, position, scale);
    }

    void FindTypes() {
        if (imageType) return;
        const auto& registry = engine::Registry::Global();
        imageType = registry.Find(typeid(engine::Image));
        textType = registry.Find(typeid(engine::Text));
        rectType = registry.Find(typeid(engine::RectTransform));
        outlineType = registry.Find(typeid(engine::Outline));
        particleType = registry.Find(typeid(engine::ParticleSystem));
        rawImageType = registry.Find(typeid(engine::RawImage));
    }

    engine::Camera* MainCamera() {
        auto* main = camera.get();
        if (!main || !main->gameObject().activeInHierarchy() ||
            !main->gameObject().CompareTag("MainCamera")) {
            main = engine::Camera::main();
            camera = main;
        }
        return main;
    }

    void ForgetUnusedLabels() {
        if (frame % kTextKeepFrames != 0) return;
        for (auto it = labels.begin(); it != labels.end();) {
            if (it->second.lastFrame + kTextKeepFrames >= frame) {
                ++it;
                continue;
            }
            Release(it->second);
            it = labels.erase(it);
        }
    }

    void Draw(engine::World& world) {
        ++frame;
        if (rasterHeight != view.height &&
            (rasterHeight == 0 || SDL_GetTicks64() - viewChangedAt >= kSettleMs))
            RasteriseAll();
        FindTypes();

        SDL_RenderSetViewport(renderer, nullptr);
        SDL_RenderSetClipRect(renderer, nullptr);
        SDL_SetRenderDrawColor(renderer, kLetterbox.r, kLetterbox.g, kLetterbox.b, 255);
        SDL_RenderClear(renderer);
        const SDL_Rect area{view.x, view.y, view.width, view.height};
        SDL_RenderSetViewport(renderer, &area);
        const SDL_Rect clip{0, 0, view.width, view.height};
        SDL_RenderSetClipRect(renderer, &clip);

        auto* main = MainCamera();
        const engine::Color sky = main ? main->backgroundColor : engine::Color{0, 0, 0, 1};
        SDL_SetRenderDrawColor(renderer, Channel(sky.r), Channel(sky.g), Channel(sky.b), 255);
        SDL_RenderFillRect(renderer, &clip);
        if (main && main->orthographicSize > 0) {
            pixelsPerUnit = static_cast<float>(view.height) / (2.0f * main->orthographicSize);
            eye = main->gameObject().position();
            now = world.time().time();
            for (auto* holder : {&world.sceneRoot(), &world.keptRoot()}) {
                for (auto* root = holder->firstChild(); root; root = root->nextSibling())
                    DrawObject(*root, {0, 0, 0}, {1, 1, 1});
            }
        }
        ForgetUnusedLabels();
    }
};

SceneRenderer::SceneRenderer(SDL_Renderer* renderer, const std::filesystem::path& dataDir)
    : impl_(std::make_unique<Impl>()) {
    impl_->renderer = renderer;
    impl_->spriteDir = dataDir / "assets" / "sprites";
    impl_->assetDir = dataDir / "assets";
    impl_->LoadSprites();
    impl_->LoadFonts();
}

SceneRenderer::~SceneRenderer() = default;

void SceneRenderer::CheckSprites() const {
    const auto& sprites = impl_->sprites;
    const auto& dir = impl_->spriteDir;
    engine::Sprite::ForEachName([&](const std::string& name) {
        if (!name.empty() && !sprites.contains(&name))
            throw RunError("the sprite " + (dir / (name + ".svg")).string() + " is missing");
    });
}

void SceneRenderer::SetView(const View& view, bool now) {
    if (view == impl_->view && impl_->rasterHeight != 0) return;
    impl_->view = view;
    impl_->viewChangedAt = SDL_GetTicks64();
    if (now) impl_->RasteriseAll();
}

const View& SceneRenderer::view() const {
    return impl_->view;
}

void SceneRenderer::Draw(engine::World& world) {
    impl_->Draw(world);
}

}  // namespace media
