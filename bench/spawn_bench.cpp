// One balloon spawned into the Level, the way the controller's spawn sequence does it (copied at
// the spawn line, moved under the holder, behind every other balloon), with 0, 2,000 or 20,000
// scene objects already alive besides the Level's own. The time and the heap allocations are
// those of the spawn alone: every 100 spawns the new balloons are destroyed and a frame runs, off
// the clock, so the heap sees balloons come and go as it does in a game.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "app/game_types.hpp"
#include "bench/level_support.hpp"
#include "engine/core/world.hpp"
#include "engine/random/random.hpp"
#include "engine/scene/scene_manager.hpp"
#include "gameplay/level_manager.hpp"
#include "testing/allocation_count.hpp"

namespace {

using engine::GameObject;
using engine::Random;
using engine::Vec3;
using Clock = std::chrono::steady_clock;

constexpr double kStep = 1.0 / 60.0;
constexpr std::uint32_t kSeed = 7;
constexpr int kSpawnsPerFrame = 100;
constexpr float kSpawnY = -6;
constexpr float kHighestStart = 6.5f;

// Out of line, so that a profile can be limited to it:
//   valgrind --tool=callgrind --toggle-collect='*TimedSpawn*' build/release/bench/spawn_bench
[[gnu::noinline]] GameObject* TimedSpawn(engine::World& world, const game::LevelManager& manager) {
    return bench::AddBaloon(world, manager, kSpawnY);
}

void Spawn(benchmark::State& state) {
    const auto othersAlive = static_cast<std::size_t>(state.range(0));
    app::RegisterGameTypes();
    engine::World world;
    world.random().Seed(kSeed);
    auto& scenes = world.scenes();
    scenes.LoadBuildList(std::filesystem::path(PUFTERIN_DATA_DIR) / "scene-data" / "build.json");
    scenes.StartApp(scenes.IndexOf("Level"));
    world.RunFrame(kStep);
    auto* manager = bench::ControllerWithoutSpawning(state);
    if (!manager) return;
    const std::size_t levelObjects = world.objectCount();

    // Balloons rising through the field stand for the other objects; those that leave through
    // the top are put back after each frame, off the clock.
    auto fill = [&] {
        while (world.objectCount() < levelObjects + othersAlive)
            bench::AddBaloon(world, *manager, Random::Global().Range(kSpawnY, kHighestStart));
    };
    fill();
    world.RunFrame(kStep);
    fill();

    std::vector<GameObject*> spawned;
    spawned.reserve(kSpawnsPerFrame);
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        const auto before = testing_support::AllocationCount();
        const auto start = Clock::now();
        spawned.push_back(TimedSpawn(world, *manager));
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        allocations += testing_support::AllocationCount() - before;
        if (spawned.size() == kSpawnsPerFrame) {
            for (auto* baloon : spawned)
                world.Destroy(baloon);
            spawned.clear();
            world.RunFrame(kStep);
            fill();
        }
    }
    state.counters["allocs_each"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    state.counters["objects"] = static_cast<double>(world.objectCount());
}

BENCHMARK(Spawn)
    ->Apply(bench::WithMinMax)
    ->Arg(0)
    ->Arg(2000)
    ->Arg(20000)
    ->Iterations(2000)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
