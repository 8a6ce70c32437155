#pragma once

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/ui/texture.hpp"

namespace engine {

class Registry;

// A picture from pixels rather than from the game's art: a downloaded icon, or a built-in picture
// shown in its place. It fills the object's rectangle, tinted by `color`.
class RawImage : public Component {
  public:
    TexturePtr texture;
    Color color{1, 1, 1, 1};
};

void RegisterRawImage(Registry& registry);

}  // namespace engine
