#pragma once

#include <string>
#include <string_view>

#include "engine/ui/texture.hpp"

namespace engine {

// Decodes a PNG file held in memory into a texture named `name`. The size is read from the header
// first: a picture wider or taller than `maxSide` pixels, or empty, is refused before any pixel is
// decoded. Returns null for anything that is not a whole, sound PNG, with the reason in `error`.
TexturePtr DecodePng(std::string_view bytes, std::string name, int maxSide,
                     std::string* error = nullptr);

}  // namespace engine
