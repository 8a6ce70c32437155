#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/ui/texture.hpp"

namespace engine {

// Decodes a PNG file held in memory into a texture named `name`. The size is read from the header
// first: a picture wider or taller than `maxSide` pixels, or empty, is refused before any pixel is
// decoded, and so is one whose file is too short to hold the pixels its header claims (deflate
// packs at most 1032 bytes into one), or one whose pixels would take the decoded pictures past
// their memory budget. Returns null for anything that is not a whole, sound PNG, with the reason
// in `error`. Safe to call from any thread.
TexturePtr DecodePng(std::string_view bytes, std::string name, int maxSide,
                     std::string* error = nullptr);

// The memory of every decoded picture's pixels together: a picture counts from its decode until
// the last holder lets it go.
class PictureMemory {
  public:
    static constexpr std::size_t kDefaultBudget = std::size_t{64} << 20;
    static std::size_t used();
    static std::size_t budget();
    static void SetBudget(std::size_t bytes);  // tests
};

}  // namespace engine
