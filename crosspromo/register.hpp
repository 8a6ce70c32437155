#pragma once

namespace engine {
class Registry;
}

namespace game {

// Registers the cross-promotion's components, and the picture and list widgets they stand on.
void RegisterCrossPromotionAll(engine::Registry& registry);

}  // namespace game
