#pragma once

namespace engine {
class Registry;
}

namespace game {

// Registers the Level's components (balloons, fingers, timer, score, clouds) with the registry.
void RegisterGameplay(engine::Registry& registry);

}  // namespace game
