#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/codec.hpp"

namespace engine {

// A picture as pixels: 8-bit red, green, blue and alpha, rows from the top. A picture that came
// with the game carries only its name (its file is assets/NAME.png) and the window loads it; a
// downloaded one carries its pixels, named by the address it came from.
struct Texture {
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    bool hasPixels() const { return !rgba.empty(); }
};

// Textures are shared and never change once made: the lists that hold downloaded pictures keep
// them for the whole run, and every image that shows one points at the same pixels.
using TexturePtr = std::shared_ptr<const Texture>;

// The game's own picture of that name, one per name for the whole run.
TexturePtr BuiltInTexture(std::string_view name);

// Scene data names a built-in picture; the dump shows any texture's name.
template <>
struct Codec<TexturePtr> {
    static constexpr bool kHoldsReferences = false;
    static Json Save(const TexturePtr& t) { return t ? Json(t->name) : Json(); }
    static void Load(const Json& j, const RefResolver&, TexturePtr& out) {
        if (j.is_null()) {
            out = nullptr;
            return;
        }
        if (!j.is_string() || j.get<std::string>().empty()) detail::Expected("a picture name", j);
        out = BuiltInTexture(j.get<std::string>());
    }
};

}  // namespace engine
