// The headless frame of the Level scene, loaded from the build list with the game's own
// components, carrying a steady population of balloons. The controller's spawn sequence is
// stopped; instead, after every frame, the balloons that left through the top are replaced at the
// bottom exactly as the spawn sequence places them, so the count stays the same. The time is that
// of the frame alone: keeping thousands of balloons alive takes far more spawns than a game ever
// makes (one every 0.35 to 0.85 s), so the refill is timed on its own and shown per balloon.
//
// Heap allocations are counted (testing/allocation_count.hpp). A balloon is allowed to allocate
// when it is created and when it is removed; in between, a frame must not allocate.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "app/game_types.hpp"
#include "bench/frame_split.hpp"
#include "bench/level_support.hpp"
#include "engine/core/world.hpp"
#include "engine/random/random.hpp"
#include "engine/scene/scene_manager.hpp"
#include "gameplay/level_manager.hpp"
#include "testing/allocation_count.hpp"

namespace {

using engine::FramePhase;
using engine::Random;
using engine::Vec3;
using Clock = std::chrono::steady_clock;

constexpr double kStep = 1.0 / 60.0;
constexpr int kWarmUpFrames = 60;
constexpr int kMeasuredFrames = 600;
constexpr std::uint32_t kSeed = 7;
// World units: the spawn line of the Level, and the highest start that is still below the top
// removal zone (whose lower edge a body reaches at about 6.7).
constexpr float kSpawnY = -6;
constexpr float kHighestStart = 6.5f;

using bench::AddBaloon;

void LevelFrame(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    app::RegisterGameTypes();
    engine::World world;
    world.random().Seed(kSeed);
    auto& scenes = world.scenes();
    scenes.LoadBuildList(std::filesystem::path(PUFTERIN_DATA_DIR) / "scene-data" / "build.json");
    scenes.StartApp(scenes.IndexOf("Level"));  // the app-wide objects, then the Level
    world.RunFrame(kStep);  // the controller starts, and with it the spawn sequence
    auto* manager = bench::ControllerWithoutSpawning(state);
    if (!manager) return;
    auto& holder = *manager->baloonsHolder.get();
    for (int i = 0; i < n; ++i)
        AddBaloon(world, *manager, Random::Global().Range(kSpawnY, kHighestStart));

    std::uint64_t spawned = 0;
    Clock::duration spawning{};
    std::uint64_t spawnAllocations = 0;
    auto refill = [&] {
        const auto start = Clock::now();
        const auto before = testing_support::AllocationCount();
        while (holder.childCount() < n) {
            AddBaloon(world, *manager, kSpawnY);
            ++spawned;
        }
        spawnAllocations += testing_support::AllocationCount() - before;
        spawning += Clock::now() - start;
    };
    for (int i = 0; i < kWarmUpFrames; ++i) {
        world.RunFrame(kStep);
        refill();
    }

    spawned = 0;
    spawning = {};
    spawnAllocations = 0;
    bench::FrameSplit split(world, &testing_support::AllocationCount);
    for (auto _ : state) {
        if (holder.childCount() != n) {
            state.SkipWithError(
                ("not " + std::to_string(n) + " balloons at a frame start").c_str());
            break;
        }
        const auto start = Clock::now();
        world.RunFrame(kStep);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        refill();
    }
    if (state.error_occurred()) return;

    auto perFrame = [](double value) {
        return benchmark::Counter(value, benchmark::Counter::kAvgIterations);
    };
    // Allocations inside the frame: those of the removal step (the balloons that left through
    // the top zone go there) and the rest, the steady state of a balloon's life, which must be
    // none. The refill's are those of spawning, shown per balloon.
    const auto removalAllocations = static_cast<double>(split.Count(FramePhase::Destroys));
    const auto frameAllocations = static_cast<double>(split.CountTotal());
    const auto spawnedCount = static_cast<double>(spawned);
    const double spawnMicros = std::chrono::duration<double, std::micro>(spawning).count();
    auto each = [&](double value) { return spawned ? value / spawnedCount : 0.0; };
    state.counters["allocs_frame"] = perFrame(frameAllocations);
    state.counters["allocs_removal"] = perFrame(removalAllocations);
    state.counters["allocs_steady"] = perFrame(frameAllocations - removalAllocations);
    state.counters["spawned"] = perFrame(spawnedCount);
    state.counters["spawn_us_each"] = each(spawnMicros);
    state.counters["spawn_allocs_each"] = each(static_cast<double>(spawnAllocations));
    state.counters["physics_us"] = perFrame(split.Micros(FramePhase::Physics));
    state.counters["updates_us"] =
        perFrame(split.Micros(FramePhase::Update) + split.Micros(FramePhase::LateUpdate));
    state.counters["destroys_us"] = perFrame(split.Micros(FramePhase::Destroys));
}

BENCHMARK(LevelFrame)
    ->Arg(20)
    ->Arg(200)
    ->Arg(2000)
    ->Arg(10000)
    ->Iterations(kMeasuredFrames)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)  // mean, median, spread; the median is the figure
    ->UseManualTime()             // the frame alone, without the refill
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
