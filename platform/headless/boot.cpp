#include "platform/headless/boot.hpp"

#include "engine/core/world.hpp"
#include "engine/log/log.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/scene/scene_manager.hpp"
#include "gameplay/register.hpp"

namespace headless {

void PrepareWorld(engine::World& world, const Options& options) {
    game::RegisterAll();
    world.random().Seed(options.seed);
}

std::unique_ptr<engine::PrefStore> OpenPrefs(engine::World& world,
                                             const std::filesystem::path& file) {
    auto prefs = std::make_unique<engine::PrefStore>(
        file, [](const std::string& text) { engine::Log::Line(text); });
    world.setPrefs(prefs.get());
    return prefs;
}

void LoadFirstScene(engine::World& world, const Options& options) {
    auto& scenes = world.scenes();
    scenes.LoadBuildList(options.dataDir / "scene-data" / "build.json");
    int index = 0;
    if (options.scene) {
        index = scenes.IndexOf(*options.scene);
        if (index < 0) throw RunError("--scene: no scene named '" + *options.scene + "'");
    }
    scenes.StartApp(index);
}

}  // namespace headless
