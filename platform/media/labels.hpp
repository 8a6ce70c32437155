#pragma once

#include <SDL_ttf.h>

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/media/canvas.hpp"

namespace engine {
class Outline;
class Text;
}  // namespace engine

namespace media {

// The game's labels in its fonts (rounded Quicksand from Debian's fonts-quicksand, DejaVu for the
// letters it lacks), with the rim their Outline asks for, or a soft one under light text. Each
// label is rendered once for its text and size, white, and tinted as it is drawn: a label that
// only changes colour or fades is never rendered again.
class Labels {
  public:
    // Reads the fonts; throws app::RunError when neither is there or one can't be read.
    explicit Labels(Canvas& canvas);
    ~Labels();
    Labels(const Labels&) = delete;
    Labels& operator=(const Labels&) = delete;

    // `outline` (null for none) is the label's object's enabled Outline.
    void Draw(const engine::Text& text, const engine::Vec3& position, const engine::Vec3& scale,
              const engine::RectTransform* rect, const engine::Outline* outline,
              std::int64_t frame);
    // Labels not drawn for a while give their textures back (`frame` counts the frames drawn).
    void ForgetUnused(std::int64_t frame);

  private:
    static constexpr std::size_t kFonts = 2;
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
    static void Release(Label& label);

    TTF_Font* FontFor(const std::string& text) const;
    // The font `which` at `pixels` with a rim of `outline` pixels (0: none), opened once and
    // kept while used. Plain ASCII text is shaped as Latin script: left to SDL_ttf's own guess,
    // DejaVu's kerning is left out ("AV" at 128 px: 198 pixels wide, 189 with it). Other text
    // keeps the guess.
    TTF_Font* Sized(std::size_t which, int pixels, int outline, const std::string& text);
    void Render(Label& label);
    Texture RenderWhite(TTF_Font* font, const std::string& text, Uint32 wrap) const;

    Canvas& canvas_;
    std::array<std::string, kFonts> fontBytes_;
    std::array<TTF_Font*, kFonts> fonts_{};
    struct SizedFont {
        std::size_t which = 0;
        int pixels = 0, outline = 0;
        TTF_Font* font = nullptr;
        bool shapedLatin = false;
        std::uint64_t lastUse = 0;
    };
    std::vector<SizedFont> sized_;
    std::uint64_t uses_ = 0;
    bool ttfStarted_ = false;
    std::unordered_map<std::uint64_t, Label> labels_;  // by the label's component serial
};

}  // namespace media
