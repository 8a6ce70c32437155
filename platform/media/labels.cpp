/*
 * Draws text by rendering it to white textures with SDL_ttf and copying those, tinted, through the
 * Canvas. Draw works out a label's size and place, has Render rebuild its two textures when text
 * or layout differ from the stored ones, then copies the rim and the letters over it. Render picks
 * a font file with FontFor and a sized copy of it with Sized. ForgetUnused relies on the frame
 * number that Draw stores in each label.
 */
#include "platform/media/labels.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "app/run_errors.hpp"
#include "engine/ui/ui.hpp"
#include "platform/media/files.hpp"

namespace media {

using app::RunError;

namespace {

// The game's fonts from Debian's packages: rounded Quicksand, DejaVu when it lacks a letter.
constexpr std::array<const char*, 2> kFontFiles = {
    "/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
};
// A font opened at each size and rim the labels use, so that each keeps its rendered glyphs
// (changing a font's size or outline forgets them): at most this many.
constexpr std::size_t kSizedFonts = 24;
// Labels not drawn for this many frames give their texture back.
constexpr std::int64_t kTextKeepFrames = 120;

}  // namespace

Labels::Labels(Canvas& canvas) : canvas_(canvas) {
    if (TTF_Init() != 0) throw RunError(std::string("can't start SDL_ttf: ") + TTF_GetError());
    ttfStarted_ = true;
    for (std::size_t i = 0; i < kFontFiles.size(); ++i) {
        std::error_code error;
        // A missing font is skipped, since one of the two is enough; the error code keeps the test
        // from throwing.
        if (!std::filesystem::is_regular_file(kFontFiles[i], error)) continue;
        // SDL_RWFromConstMem reads this memory in place, so the bytes must stay unchanged in
        // fontBytes_ for as long as a font opened from them lives, those of Sized included.
        fontBytes_[i] = ReadFile(kFontFiles[i], "font");
        fonts_[i] = TTF_OpenFontRW(
            SDL_RWFromConstMem(fontBytes_[i].data(), static_cast<int>(fontBytes_[i].size())), 1,
            32);
        if (!fonts_[i])
            throw RunError(std::string("can't read the font ") + kFontFiles[i] + ": " +
                           TTF_GetError());
        TTF_SetFontHinting(fonts_[i], TTF_HINTING_LIGHT);
        TTF_SetFontDirection(fonts_[i], TTF_DIRECTION_LTR);
    }
    if (!fonts_[0] && !fonts_[1])
        throw RunError(std::string("no font: the game needs ") + kFontFiles[0] +
                       " (fonts-quicksand) or " + kFontFiles[1] + " (fonts-dejavu-core)");
}

Labels::~Labels() {
    for (auto& [serial, label] : labels_)
        Release(label);
    // The fonts have to be closed before TTF_Quit shuts the library down.
    for (auto& sized : sized_)
        TTF_CloseFont(sized.font);
    for (auto* font : fonts_) {
        if (font) TTF_CloseFont(font);
    }
    if (ttfStarted_) TTF_Quit();
}

void Labels::Release(Label& label) {
    media::Release(label.texture);
    media::Release(label.shadow);
}

// Chooses one font for the whole text: a single character missing from the first font sends all of
// it to the second, so a label never mixes the two.
TTF_Font* Labels::FontFor(const std::string& text) const {
    TTF_Font* first = fonts_[0] ? fonts_[0] : fonts_[1];
    if (!fonts_[0] || !fonts_[1]) return first;
    // Quicksand has the Latin letters and digits; anything else goes to DejaVu.
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // Decodes UTF-8 by the lead byte. For C3 A9 the length is 2, the lead keeps C3 & 1F = 3,
        // and the next byte adds six bits: 3 << 6 | 29 = E9, the letter é.
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        std::uint32_t code = length == 1 ? lead : lead & (0x7Fu >> length);
        for (int k = 1; k < length && i + static_cast<std::size_t>(k) < text.size(); ++k)
            code = (code << 6) |
                   (static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) & 0x3Fu);
        i += static_cast<std::size_t>(length);
        // Control characters such as a line break need no glyph, so they don't force the second
        // font.
        if (code >= 0x20 && !TTF_GlyphIsProvided32(fonts_[0], code)) return fonts_[1];
    }
    return fonts_[0];
}

// Looks the font up by file, size and rim, and opens it when absent. The returned font stays owned
// by sized_, and a later call may close it to make room, so use it before asking for many others.
TTF_Font* Labels::Sized(std::size_t which, int pixels, int outline, const std::string& text) {
    ++uses_;
    auto it = std::find_if(sized_.begin(), sized_.end(), [&](const SizedFont& f) {
        return f.which == which && f.pixels == pixels && f.outline == outline;
    });
    if (it == sized_.end()) {
        if (sized_.size() >= kSizedFonts) {
            // The full cache gives up the font whose last use is longest ago; uses_ rises with
            // each call and serves as the clock.
            auto oldest = std::min_element(
                sized_.begin(), sized_.end(),
                [](const SizedFont& a, const SizedFont& b) { return a.lastUse < b.lastUse; });
            TTF_CloseFont(oldest->font);
            sized_.erase(oldest);
        }
        TTF_Font* font =
            TTF_OpenFontRW(SDL_RWFromConstMem(fontBytes_[which].data(),
                                              static_cast<int>(fontBytes_[which].size())),
                           1, pixels);
        if (!font) return nullptr;
        TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
        TTF_SetFontDirection(font, TTF_DIRECTION_LTR);
        if (outline > 0) TTF_SetFontOutline(font, outline);
        sized_.push_back({which, pixels, outline, font});
        it = sized_.end() - 1;
    }
    it->lastUse = uses_;
    const bool latin = std::all_of(text.begin(), text.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // The script is set only when it changes. A new font starts with shapedLatin false, so a first
    // text beyond ASCII leaves it untouched, and "Zyyy" is set only after a Latin text.
    if (latin != it->shapedLatin) {
        TTF_SetFontScriptName(it->font, latin ? "Latn" : "Zyyy");
        it->shapedLatin = latin;
    }
    return it->font;
}

// Rebuilds both textures from the label's stored fields, so Draw must fill those in first. If a
// font can't be opened, the texture stays empty after the release, and Draw then shows nothing for
// it.
void Labels::Render(Label& label) {
    const std::size_t which = FontFor(label.text) == fonts_[0] ? 0 : 1;
    const auto align = label.column == 0   ? TTF_WRAPPED_ALIGN_LEFT
                       : label.column == 1 ? TTF_WRAPPED_ALIGN_CENTER
                                           : TTF_WRAPPED_ALIGN_RIGHT;
    Release(label);
    TTF_Font* font = Sized(which, label.pixels, 0, label.text);
    if (!font) return;
    TTF_SetFontWrappedAlign(font, align);
    int width = 0;
    // Measures the text as a single line. A text 180 wide in a box of 150 wraps at 150; one 140
    // wide gets 0, which breaks only at its own line breaks.
    TTF_SizeUTF8(font, label.text.c_str(), &width, nullptr);
    const Uint32 wrap = width > label.wrap && label.wrap > 0 ? static_cast<Uint32>(label.wrap) : 0;
    label.texture = RenderWhite(font, label.text, wrap);
    // Without a requested rim the width follows the size: 28 pixels give 2, and 10 give 0, raised
    // to 1.
    label.outline = label.asked > 0 ? label.asked : std::max(1, label.pixels / 14);
    TTF_Font* rim = Sized(which, label.pixels, label.outline, label.text);
    if (!rim) return;
    TTF_SetFontWrappedAlign(rim, align);
    label.shadow = RenderWhite(rim, label.text, wrap);
}

Texture Labels::RenderWhite(TTF_Font* font, const std::string& text, Uint32 wrap) const {
    return canvas_.Upload(
        TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), {255, 255, 255, 255}, wrap));
}

void Labels::Draw(const engine::Text& text, const engine::Vec3& position, const engine::Vec3& scale,
                  const engine::RectTransform* rect, const engine::Outline* outline,
                  std::int64_t frame) {
    if (!text.enabled || text.text.empty() || text.color.a <= 0) return;
    const Placed box = canvas_.Place(position, scale, rect);
    const int pixels =
        static_cast<int>(std::lround(text.fontSize * std::fabs(scale.y) * canvas_.pixelsPerUnit));
    if (pixels < 3) return;
    // The alignment counts a 3 by 3 grid row by row: 5 is column 2, row 1, so right and middle.
    // Values out of range go to the nearest end.
    const int column = std::clamp(text.alignment, 0, 8) % 3;
    const int row = std::clamp(text.alignment, 0, 8) / 3;
    const int wrap = static_cast<int>(box.w);
    // A requested rim is at least 1 pixel, which keeps 0 free to mean that none was asked for.
    const int asked =
        outline
            ? std::clamp(static_cast<int>(std::lround(outline->effectDistance * std::fabs(scale.y) *
                                                      canvas_.pixelsPerUnit)),
                         1, 64)
            : 0;

    auto [it, fresh] = labels_.try_emplace(text.serial());
    Label& label = it->second;
    if (fresh || label.pixels != pixels || label.wrap != wrap || label.column != column ||
        label.text != text.text || label.asked != asked) {
        label.text = text.text;
        label.asked = asked;
        label.pixels = std::min(pixels, 512);
        label.wrap = wrap;
        label.column = column;
        Render(label);
    }
    // Set before the off-view test, so a label that is drawn but out of sight keeps its textures.
    label.lastFrame = frame;
    if (!label.texture.ready()) return;
    Placed p;
    p.w = static_cast<float>(label.texture.width);
    p.h = static_cast<float>(label.texture.height);
    // Column 0, 1 or 2 takes none, half or all of the spare room: in a box 200 wide, a text 80
    // wide starts at 0, 60 or 120. Rows work alike.
    p.x = box.x + (box.w - p.w) * 0.5f * static_cast<float>(column);
    p.y = box.y + (box.h - p.h) * 0.5f * static_cast<float>(row);
    if (canvas_.OffView(p)) return;
    const auto& c = text.color;
    if (outline && label.shadow.ready()) {
        // The rim all round the letters: the outlined rendering, centred on them.
        const auto& e = outline->effectColor;
        // The outlined rendering reaches past the letters by the rim's width on each side, so it
        // starts that much further up and left.
        Placed under = p;
        under.x -= static_cast<float>(label.outline);
        under.y -= static_cast<float>(label.outline);
        under.w = static_cast<float>(label.shadow.width);
        under.h = static_cast<float>(label.shadow.height);
        canvas_.Copy(label.shadow, {0, 0, label.shadow.width, label.shadow.height}, under,
                     {Channel(e.r), Channel(e.g), Channel(e.b), Channel(e.a * c.a)});
    } else if (label.shadow.ready() && 0.3f * c.r + 0.55f * c.g + 0.15f * c.b > 0.6f) {
        Placed under = p;
        const auto soft = static_cast<float>(label.outline);
        under.x -= soft;
        // The soft rim also drops a little, at least 1 pixel: at 36 pixels the rim is 2 and the
        // drop 2, so its top is level with the text's.
        under.y -= soft - std::max(1.0f, static_cast<float>(label.pixels) / 18.0f);
        under.w = static_cast<float>(label.shadow.width);
        under.h = static_cast<float>(label.shadow.height);
        canvas_.Copy(label.shadow, {0, 0, label.shadow.width, label.shadow.height}, under,
                     {24, 38, 74, Channel(c.a * 0.45f)});
    }
    canvas_.Copy(label.texture, {0, 0, label.texture.width, label.texture.height}, p,
                 {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)});
}

// Sweeps only on every 120th frame. At frame 240 a label last drawn at 119 goes and one drawn at
// 120 stays until the next sweep.
void Labels::ForgetUnused(std::int64_t frame) {
    if (frame % kTextKeepFrames != 0) return;
    for (auto it = labels_.begin(); it != labels_.end();) {
        if (it->second.lastFrame + kTextKeepFrames >= frame) {
            ++it;
            continue;
        }
        Release(it->second);
        it = labels_.erase(it);
    }
}

}  // namespace media
