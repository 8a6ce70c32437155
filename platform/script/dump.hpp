#pragma once

#include <nlohmann/json.hpp>

namespace engine {
class World;
class GameObject;
}  // namespace engine

namespace script {

// A snapshot of the active scene (or of one object) for the trace: the scene's name and index,
// the time scale, the screen, the class-wide fields of every registered type and the object tree
// with every component's fields.
nlohmann::json DumpWorld(const engine::World& world, const engine::GameObject* only = nullptr);
nlohmann::json DumpObject(const engine::GameObject& object);

}  // namespace script
