#pragma once

namespace engine {
class Registry;
}

namespace game {

// Registers the engine's types and every game component with the registry (once per process).
void RegisterAll(engine::Registry& registry);
void RegisterAll();

}  // namespace game
