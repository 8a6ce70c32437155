#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/world.hpp"

namespace testing_support {

// A world with the game's components registered and one of its scenes loaded from scene-data/,
// stepped at a fixed 1/60 s. For tests, benchmarks and tools.
class GameWorld {
  public:
    explicit GameWorld(const std::string& scene = "Level", std::uint32_t seed = 7);

    engine::World& world() { return world_; }
    void Frames(int count);
    void Seconds(double seconds);
    // An object by path from a root of the scene, inactive objects included; throws when missing.
    engine::GameObject& At(const std::string& path) const;

    static std::filesystem::path DataDir();

    double dt = 1.0 / 60.0;

  private:
    engine::World world_;
};

}  // namespace testing_support
