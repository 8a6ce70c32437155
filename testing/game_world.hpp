#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/world.hpp"

namespace testing_support {

// A world with the game's components registered and one of its scenes loaded from scene-data/,
// stepped at a fixed 1/60 s. For tests, benchmarks and tools.
class GameWorld {
  public:
    explicit GameWorld(const std::string& scene = "Level", std::uint32_t seed = 7,
                       const std::function<void(engine::World&)>& beforeStart = {});

    engine::World& world() { return world_; }
    void Frames(int count);
    void Seconds(double seconds);
    // An object by path from a root of the scene, inactive objects included; throws when missing.
    engine::GameObject& At(const std::string& path) const;

    // A balloon of the given type, copied from the Level's template as the spawn sequence does
    // (rolled again until the roll gives that type) and placed at `local` in baloonsHolder; it
    // takes its shape in the next frame.
    engine::GameObject& SpawnBaloon(int type, engine::Vec3 local);
    // Touches the screen where the object is seen, in the next frame (index 0 unless told).
    void TouchObject(const engine::GameObject& object, int index = 0);
    void TouchScreen(engine::Vec2 pixels, int index = 0);
    void Release(int index = 0);
    // Runs one frame with a touch landing on the object and lifts it in the next.
    void Tap(const engine::GameObject& object);

    static std::filesystem::path DataDir();

    double dt = 1.0 / 60.0;

  private:
    engine::World world_;
};

}  // namespace testing_support
