#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/system/culture.hpp"
#include "engine/system/system.hpp"
#include "engine/system/wall_clock.hpp"
#include "platform/headless/runner.hpp"

namespace engine {
class GameObject;
class World;
class PrefStore;
}  // namespace engine

namespace headless {

// The start that every run of the game shares, headless or in a window. The caller sets the
// screen, the log and the sound first, and keeps the store alive as long as the world.

// The game's component types, the seeded generator, the cross-promotion's addresses and the
// network's step at the start of every frame.
void PrepareWorld(engine::World& world, const Options& options);

// Opens the preference store at `file` (problems go to the debug log) and hands it to the world.
std::unique_ptr<engine::PrefStore> OpenPrefs(engine::World& world,
                                             const std::filesystem::path& file);

// Reads the build list, creates the app-wide objects and loads the first scene: the one named by
// --scene, or build index 0.
// Throws RunError for an unknown scene name.
void LoadFirstScene(engine::World& world, const Options& options);

// What is wrong with --now or --locale, for the player to read; "" when both are usable or
// absent.
std::string CheckDeviceOptions(const Options& options);

// Runs `play` (a whole run, headless or in a window) and turns the errors that end a run early (a
// script line, scene data, an unknown scene) into their message on standard error and exit code 1.
int ReportingRunErrors(const std::function<int()>& play);

// The culture of the machine's locale as the C library picks it (LC_ALL, else LC_NUMERIC, else
// LANG), looked up in the game's culture table; the invariant culture for a locale it does not
// know.
engine::CultureFormats MachineCulture();

// The device the game runs on, current through engine::System() for as long as it lives: the
// wall clock reads --now at start and then runs on with `elapsedSeconds` (the game's unscaled
// time), or reads the machine's clock without --now; the culture is --locale's, else `fallback`;
// links go to `opener`. The options must have passed CheckDeviceOptions.
class Device {
  public:
    Device(const Options& options, std::function<double()> elapsedSeconds,
           engine::UrlOpener* opener, engine::CultureFormats fallback = {});

    // The script's `clock` line sets it.
    engine::SetWallClock& wallClock() { return wallClock_; }
    const engine::Culture& culture() const { return culture_; }

  private:
    engine::SetWallClock wallClock_;
    engine::FixedCulture culture_;
    engine::ScopedSystemBackends backends_;
};

// The object at a script's PATH: slash-separated names from a root of the active scene or of the
// kept objects (the first match at each step), or `#ID` for the object with that dump id. Null
// when there is none.
engine::GameObject* FindByPath(const engine::World& world, const std::string& path);

}  // namespace headless
