/*
 * Keeps one shared Texture per built-in name, holding no pixels, in a map that only grows, so
 * repeated lookups return the same object.
 */
#include "engine/ui/texture.hpp"

#include <map>

namespace engine {

TexturePtr BuiltInTexture(std::string_view name) {
    static std::map<std::string, TexturePtr, std::less<>> pictures;
    if (auto it = pictures.find(name); it != pictures.end()) return it->second;
    auto picture = std::make_shared<Texture>();
    picture->name = std::string(name);
    return pictures.emplace(std::string(name), std::move(picture)).first->second;
}

}  // namespace engine
