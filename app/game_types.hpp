#pragma once

namespace engine {
class Registry;
}

namespace app {

// Registers the engine's types and every game component (gameplay, screens, services,
// cross-promotion) with `registry`.
void RegisterGameTypes(engine::Registry& registry);
// The same with the global registry, once per process.
void RegisterGameTypes();

}  // namespace app
