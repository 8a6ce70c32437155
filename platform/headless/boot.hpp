#pragma once

#include <filesystem>
#include <memory>

#include "platform/headless/runner.hpp"

namespace engine {
class World;
class PrefStore;
}  // namespace engine

namespace headless {

// The start that every run of the game shares, headless or in a window. The caller sets the
// screen, the log and the sound first, and keeps the store alive as long as the world.

// The game's component types and the seeded generator.
void PrepareWorld(engine::World& world, const Options& options);

// Opens the preference store at `file` (problems go to the debug log) and hands it to the world.
std::unique_ptr<engine::PrefStore> OpenPrefs(engine::World& world,
                                             const std::filesystem::path& file);

// Reads the build list, creates the app-wide objects and loads the first scene: the one named by
// --scene, or build index 0.
// Throws RunError for an unknown scene name.
void LoadFirstScene(engine::World& world, const Options& options);

}  // namespace headless
