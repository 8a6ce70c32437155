#include "testing/game_world.hpp"

#include <cmath>
#include <stdexcept>

#include "engine/scene/scene_manager.hpp"
#include "gameplay/register.hpp"

namespace testing_support {

std::filesystem::path GameWorld::DataDir() {
    return PUFTERIN_DATA_DIR;
}

GameWorld::GameWorld(const std::string& scene, std::uint32_t seed) {
    game::RegisterAll();
    world_.random().Seed(seed);
    auto& scenes = world_.scenes();
    scenes.LoadBuildList(DataDir() / "scene-data" / "build.json");
    const int index = scenes.IndexOf(scene);
    if (index < 0) throw std::runtime_error("no scene " + scene);
    scenes.StartApp(index);
}

void GameWorld::Frames(int count) {
    for (int i = 0; i < count; ++i)
        world_.RunFrame(dt);
}

void GameWorld::Seconds(double seconds) {
    Frames(static_cast<int>(std::ceil(seconds / dt - 1e-9)));
}

engine::GameObject& GameWorld::At(const std::string& path) const {
    const auto slash = path.find('/');
    const std::string first = path.substr(0, slash);
    for (auto* root : world_.Roots()) {
        if (root->name() != first) continue;
        if (slash == std::string::npos) return *root;
        if (auto* found = root->FindChild(path.substr(slash + 1))) return *found;
    }
    throw std::runtime_error("no object at " + path);
}

}  // namespace testing_support
