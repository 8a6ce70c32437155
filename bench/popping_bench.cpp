// The cost of popping: ten fingers landing at once over a stack of balloons, and a bomb blast among
// many balloons and toys. Each iteration builds its field outside the timed part, then times the
// one frame in which the touches land (hit resolution, the pops, their sequences and feedback).
#include <benchmark/benchmark.h>

#include "engine/core/world.hpp"
#include "engine/random/random.hpp"
#include "engine/sequence/scheduler.hpp"
#include "engine/ui/ui.hpp"
#include "gameplay/baloon.hpp"
#include "gameplay/level_manager.hpp"
#include "testing/allocation_count.hpp"
#include "testing/game_world.hpp"

namespace {

using testing_support::GameWorld;

// A Level with no balloons of its own: the benchmark places every one.
std::unique_ptr<GameWorld> QuietLevel() {
    auto game = std::make_unique<GameWorld>("Level", 3);
    auto& controller = *game::LevelManager::levelManager.get();
    game->world().scheduler().Stop(controller, "SpawnBaloon");
    game->Frames(1);
    return game;
}

engine::GameObject& Place(GameWorld& game, int type, float x, float y) {
    auto& b = game.SpawnBaloon(type, {x, y, 0});
    b.GetComponent<game::Baloon>()->movingSpeed = 0;
    return b;
}

void TouchAll(GameWorld& game, const std::vector<engine::Vec2>& points) {
    for (std::size_t i = 0; i < points.size(); ++i) {
        game.world().input().QueueTouchDown(static_cast<int>(i), points[i]);
    }
}

// Frames that let the placed field settle: shapes taken, lists grown, memory reused. Then one
// larger request of the heap: the last field's teardown left it thousands of small free blocks,
// which it merges and sorts at the first such request; otherwise that may fall in the timed frame.
void Settle(GameWorld& game) {
    game.Frames(4);
    ::operator delete(::operator new(64 * 1024));
}

// The frame that is measured, kept apart so that a profiler can be pointed at it alone (the
// barrier after the call keeps it from becoming a jump that a profiler would lose track of).
[[gnu::noinline]] void TimedFrame(GameWorld& game) {
    game.Frames(1);
    benchmark::ClobberMemory();
}

// The timed frame, adding the heap allocations it makes to `allocations`.
void CountedFrame(GameWorld& game, double& allocations) {
    const auto before = testing_support::AllocationCount();
    TimedFrame(game);
    allocations += static_cast<double>(testing_support::AllocationCount() - before);
}

benchmark::Counter PerFrame(double allocations) {
    return benchmark::Counter(allocations, benchmark::Counter::kAvgIterations);
}

engine::Vec2 ScreenOf(const engine::GameObject& object) {
    const auto p = engine::Camera::main()->WorldToScreenPoint(object.position());
    return {p.x, p.y};
}

// Ten fingers landing on one spot over `range(0)` balloons stacked there: every balloon pops.
void BM_TenFingersOverAStack(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    double allocations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto game = QuietLevel();
        engine::GameObject* top = nullptr;
        for (int i = 0; i < count; ++i)
            top = &Place(*game, game::kPlain, 0, 0);
        Settle(*game);
        TouchAll(*game, std::vector<engine::Vec2>(10, ScreenOf(*top->child(0))));
        state.ResumeTiming();
        CountedFrame(*game, allocations);
        state.PauseTiming();
        benchmark::DoNotOptimize(game::LevelManager::levelManager->pointsScored);
        game.reset();
        state.ResumeTiming();
    }
    state.counters["balloons"] = count;
    state.counters["allocs"] = PerFrame(allocations);
}

// Ten fingers each landing on its own balloon among `range(0)` spread over the field.
void BM_TenFingersOverAField(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    double allocations = 0;
    double popped = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto game = QuietLevel();
        auto& random = game->world().random();
        std::vector<engine::GameObject*> placed;
        for (int i = 0; i < count; ++i) {
            placed.push_back(&Place(*game, game::kPlain, random.Range(-500.0f, 500.0f),
                                    random.Range(-800.0f, 700.0f)));
        }
        Settle(*game);
        std::vector<engine::Vec2> points;
        for (int f = 0; f < 10; ++f)
            points.push_back(ScreenOf(*placed[static_cast<std::size_t>(f)]->child(0)));
        TouchAll(*game, points);
        state.ResumeTiming();
        CountedFrame(*game, allocations);
        state.PauseTiming();
        popped += game::LevelManager::levelManager->pointsScored;
        game.reset();
        state.ResumeTiming();
    }
    state.counters["balloons"] = count;
    state.counters["allocs"] = PerFrame(allocations);
    state.counters["points"] = benchmark::Counter(popped, benchmark::Counter::kAvgIterations);
}

// `count` balloons and falling toys over the field, a tenth of them bombs, and one more bomb in
// the middle, which is given back.
engine::GameObject& PlaceMixedField(GameWorld& game, int count) {
    auto& random = game.world().random();
    for (int i = 0; i < count; ++i) {
        const int type = i % 10 == 0 ? game::kBomb : (i % 3 == 0 ? game::kToy : game::kPlain);
        Place(game, type, random.Range(-520.0f, 520.0f), random.Range(-900.0f, 900.0f));
    }
    return Place(game, game::kBomb, 0, 0);
}

// A bomb popped in the middle of `range(0)` balloons and falling toys, a tenth of them bombs.
void BM_BombBlast(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    double allocations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto game = QuietLevel();
        auto& bomb = PlaceMixedField(*game, count);
        Settle(*game);
        TouchAll(*game, {ScreenOf(*bomb.child(0))});
        state.ResumeTiming();
        CountedFrame(*game, allocations);
        state.PauseTiming();
        game.reset();
        state.ResumeTiming();
    }
    state.counters["things"] = count;
    state.counters["allocs"] = PerFrame(allocations);
}

// The bomb's field for a frame in which nothing is touched: what the pop frames cost besides
// their pops (the step of every balloon, the physics walk, the late steps), measured the same way.
void BM_UntouchedField(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    double allocations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto game = QuietLevel();
        PlaceMixedField(*game, count);
        Settle(*game);
        state.ResumeTiming();
        CountedFrame(*game, allocations);
        state.PauseTiming();
        game.reset();
        state.ResumeTiming();
    }
    state.counters["things"] = count;
    state.counters["allocs"] = PerFrame(allocations);
}

}  // namespace

// A single frame is short and each one starts cold, so the small fields run many times; the
// large ones take long to build.
#define POPPING_BENCHMARK(fn)                                                \
    BENCHMARK(fn)->Arg(200)->Iterations(200)->Unit(benchmark::kMicrosecond); \
    BENCHMARK(fn)->Arg(2000)->Iterations(30)->Unit(benchmark::kMicrosecond)
POPPING_BENCHMARK(BM_TenFingersOverAStack);
POPPING_BENCHMARK(BM_TenFingersOverAField);
POPPING_BENCHMARK(BM_BombBlast);
BENCHMARK(BM_UntouchedField)->Arg(200)->Iterations(200)->Unit(benchmark::kMicrosecond);
// The chain that grows with what it reaches: 4,000 things, 400 of them bombs.
BENCHMARK(BM_BombBlast)->Arg(4000)->Iterations(10)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
