#pragma once

#include <nlohmann/json.hpp>

namespace engine {
class World;
class GameObject;
}  // namespace engine

namespace script {

// How many levels of a tree a dump shows. The game's scenes are a dozen deep; below this an
// object's children are counted ("childrenNotShown") instead of shown, so that a dump stays
// linear in the size of the tree and its JSON shallow enough to print.
inline constexpr int kMaxDumpDepth = 100;

// A snapshot of the active scene (or of one object) for the trace: the scene's name and index,
// the time scale, the screen, the class-wide fields of every registered type and the object tree
// with every component's fields.
nlohmann::json DumpWorld(const engine::World& world, const engine::GameObject* only = nullptr);
nlohmann::json DumpObject(const engine::GameObject& object);

}  // namespace script
