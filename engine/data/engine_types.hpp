#pragma once

namespace engine {

class Registry;

// Registers the engine's own component types (colliders, user interface, camera, animation,
// audio) with their fields, for scene data and the headless dump.
void RegisterEngineTypes(Registry& registry);

}  // namespace engine
