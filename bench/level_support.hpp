#pragma once

// What the benchmarks of the Level share: placing a balloon as the game does, and the spread of
// repeated runs.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "engine/core/world.hpp"
#include "engine/random/random.hpp"
#include "gameplay/level_manager.hpp"

namespace bench {

// One balloon placed the way the controller's spawn sequence places it: copied at height `y` and
// a random x, moved under the holder, behind every other balloon.
inline engine::GameObject* AddBaloon(engine::World& world, const game::LevelManager& manager,
                                     float y) {
    const float x = engine::Random::Global().Range(-3.0f, 3.0f);
    auto* baloon = world.Instantiate(*manager.baloonPrefab.get(), engine::Vec3{x, y, 90});
    baloon->SetParent(manager.baloonsHolder.get(), true);
    baloon->setLocalScale({1, 1, 1});
    baloon->SetAsFirstSibling();
    return baloon;
}

// The running Level's controller with its spawn sequence stopped, so that the benchmark alone
// decides how many balloons there are; null (and the benchmark skipped) when no Level runs.
inline game::LevelManager* ControllerWithoutSpawning(benchmark::State& state) {
    auto* manager = game::LevelManager::levelManager.get();
    if (!manager) {
        state.SkipWithError("the Level has no controller");
        return nullptr;
    }
    manager->StopCoroutine("SpawnBaloon");
    return manager;
}

// The lowest and highest of the repetitions, next to the median that Google Benchmark reports.
inline void WithMinMax(benchmark::internal::Benchmark* b) {
    b->ComputeStatistics("min", [](const std::vector<double>& v) {
         return *std::min_element(v.begin(), v.end());
     })->ComputeStatistics("max", [](const std::vector<double>& v) {
        return *std::max_element(v.begin(), v.end());
    });
}

}  // namespace bench
