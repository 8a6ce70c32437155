/*
 * Builds an engine world around one of the game's scenes and steps it by hand. The constructor
 * registers the component types, seeds the random numbers and runs the caller's hook before the
 * scene starts, so that both are in place for the scene's first objects. Touches are only queued
 * on the world's input; the frames stepped afterwards are what lets the game see them.
 */
#include "testing/game_world.hpp"

#include <cmath>
#include <stdexcept>

#include "app/game_types.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/ui/ui.hpp"
#include "gameplay/baloon.hpp"
#include "gameplay/level_manager.hpp"

namespace testing_support {

std::filesystem::path GameWorld::DataDir() {
    return PUFTERIN_DATA_DIR;
}

GameWorld::GameWorld(const std::string& scene, std::uint32_t seed,
                     const std::function<void(engine::World&)>& beforeStart) {
    app::RegisterGameTypes();
    world_.random().Seed(seed);
    if (beforeStart) beforeStart(world_);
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
    // Rounds up to whole frames. The division can land a hair above a whole number, which 1e-9
    // takes off: 0.5 s gives 30 frames, not 31, while 0.51 s (30.6 frames) gives 31.
    Frames(static_cast<int>(std::ceil(seconds / dt - 1e-9)));
}

engine::GameObject& GameWorld::At(const std::string& path) const {
    if (auto* found = world_.FindByPath(path)) return *found;
    throw std::runtime_error("no object at " + path);
}

engine::GameObject& GameWorld::SpawnBaloon(int type, engine::Vec3 local) {
    auto* controller = game::LevelManager::levelManager.get();
    if (!controller) throw std::runtime_error("no LevelManager");
    // The copying itself rolls the type, so a wrong one is dropped and another copied; the bound
    // turns a type that never comes up into an exception instead of an endless loop.
    for (int attempt = 0; attempt < 10000; ++attempt) {
        auto* copy = world_.Instantiate(*controller->baloonPrefab.get(), engine::Vec3{0, -6, 90});
        if (copy->GetComponent<game::Baloon>()->baloonType != type) {
            world_.Destroy(copy);  // gone at the end of the frame, with the others rolled
            continue;
        }
        copy->SetParent(controller->baloonsHolder.get(), true);
        // Scale and position are relative to the parent, so they are set once the holder is the
        // parent.
        copy->setLocalScale({1, 1, 1});
        copy->SetAsFirstSibling();
        copy->setLocalPosition(local);
        return *copy;
    }
    throw std::runtime_error("the roll never gave type " + std::to_string(type));
}

void GameWorld::TouchScreen(engine::Vec2 pixels, int index) {
    world_.input().QueueTouchDown(index, pixels);
}

void GameWorld::TouchObject(const engine::GameObject& object, int index) {
    auto* camera = engine::Camera::main();
    const auto screen = camera->WorldToScreenPoint(object.position());
    TouchScreen({screen.x, screen.y}, index);
}

void GameWorld::Release(int index) {
    world_.input().QueueTouchUp(index);
}

void GameWorld::Tap(const engine::GameObject& object) {
    TouchObject(object);
    Frames(1);
    Release();
}

}  // namespace testing_support
