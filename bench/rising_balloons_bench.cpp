// The "rising balloons" workload, on the engine alone: N balloons rise through a 6 x 12 field, each
// one that leaves the top is replaced by a fresh copy of the template at the bottom, and ten point
// queries a frame count the bodies under random points. The same workload runs on other 2D
// engines, so every detail below is fixed: sizes, field, speeds, frame step, frame count.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/frame_split.hpp"
#include "engine/core/world.hpp"
#include "engine/data/engine_types.hpp"
#include "engine/data/registry.hpp"
#include "engine/physics/physics.hpp"
#include "engine/random/random.hpp"

namespace {

using engine::FramePhase;
using engine::GameObject;
using engine::Random;
using engine::Vec2;
using engine::Vec3;
using Clock = std::chrono::steady_clock;

constexpr double kStep = 1.0 / 60.0;
constexpr int kWarmUpFrames = 60;
constexpr int kMeasuredFrames = 600;
constexpr float kHalfWidth = 3;   // the field is x in [-3, 3]
constexpr float kHalfHeight = 6;  // and y in [-6, 6]
constexpr float kMinSpeed = 1;    // units a second
constexpr float kMaxSpeed = 3;
constexpr int kQueriesPerFrame = 10;
// A 1.0 x 1.3 body covers a uniformly drawn point of the field with this chance, times the ten
// queries of a frame (the bodies that stick out over the field's edges count for less).
constexpr double kHitsPerBalloonFrame = 0.1683;
constexpr double kHitTolerance = 0.02;
constexpr std::uint32_t kSeed = 20240611;

// What the balloons and the pointer add up while frames run.
struct Tally {
    Clock::duration replacing{};
    Clock::duration querying{};
    std::uint64_t hits = 0;
    std::uint64_t replaced = 0;
};
Tally g_tally;
engine::ObjectRef g_template;

// A balloon's own rise: up by its speed every frame; past the top it goes, and a new balloon
// from the template starts at the bottom with a speed of its own.
class RisingBalloon : public engine::Component {
  public:
    float speed = 0;

    void Awake() override { speed = Random::Global().Range(kMinSpeed, kMaxSpeed); }

    void Update() override {
        auto& self = gameObject();
        Vec3 position = self.localPosition();
        position.y += speed * engine::Time::Now().deltaTime();
        self.setLocalPosition(position);
        if (position.y <= kHalfHeight) return;
        const auto start = Clock::now();
        auto& world = self.world();
        world.Destroy(&self);
        const float x = Random::Global().Range(-kHalfWidth, kHalfWidth);
        world.Instantiate(*g_template.get(), Vec3{x, -kHalfHeight, 0});
        g_tally.replacing += Clock::now() - start;
        ++g_tally.replaced;
    }
};

// The player's stand-in: ten point queries a frame at uniform random points of the field, in the
// late step so that they see every balloon of the frame.
class Pointer : public engine::Component {
  public:
    void LateUpdate() override {
        const auto start = Clock::now();
        auto& physics = gameObject().world().physics();
        for (int i = 0; i < kQueriesPerFrame; ++i) {
            const float x = Random::Global().Range(-kHalfWidth, kHalfWidth);
            const float y = Random::Global().Range(-kHalfHeight, kHalfHeight);
            physics.OverlapPointUnordered(Vec2{x, y}, hits_);
            g_tally.hits += hits_.size();
        }
        g_tally.querying += Clock::now() - start;
    }

  private:
    std::vector<engine::Collider2D*> hits_;
};

void RegisterOnce() {
    static const bool once = [] {
        auto& registry = engine::Registry::Global();
        engine::RegisterEngineTypes(registry);
        engine::TypeBuilder<RisingBalloon>(registry, "RisingBalloon")
            .Field("speed", &RisingBalloon::speed);
        engine::TypeBuilder<Pointer>(registry, "Pointer");
        return true;
    }();
    (void)once;
}

// A root with a body (the collider), an icon and a decoration, kept with the templates.
GameObject& MakeTemplate(engine::World& world) {
    auto* root = world.CreateObject("Balloon", &world.templateRoot());
    root->AddComponent<RisingBalloon>();
    auto* body = world.CreateObject("Body", root);
    body->AddComponent<engine::BoxCollider2D>()->size = Vec2{1.0f, 1.3f};
    world.CreateObject("Icon", root);
    world.CreateObject("Decoration", root);
    return *root;
}

double Micros(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

void RisingBalloons(benchmark::State& state) {
    RegisterOnce();
    const auto n = static_cast<int>(state.range(0));
    engine::World world;
    world.random().Seed(kSeed);
    auto& balloon = MakeTemplate(world);
    g_template = balloon.ref();
    for (int i = 0; i < n; ++i) {
        const float x = Random::Global().Range(-kHalfWidth, kHalfWidth);
        const float y = Random::Global().Range(-kHalfHeight, kHalfHeight);
        world.Instantiate(balloon, Vec3{x, y, 0});
    }
    world.CreateObject("Pointer")->AddComponent<Pointer>();

    // The balloons and the pointer are the scene's roots; every balloon is four objects.
    const int roots = n + 1;
    const std::size_t objects = world.objectCount();
    auto countRight = [&] {
        return world.sceneRoot().childCount() == roots && world.objectCount() == objects;
    };
    for (int i = 0; i < kWarmUpFrames; ++i) {
        if (!countRight()) {
            state.SkipWithError("the balloon count drifted in the warm-up");
            return;
        }
        world.RunFrame(kStep);
    }

    g_tally = {};
    bench::FrameSplit split(world);
    for (auto _ : state) {
        if (!countRight()) {
            state.SkipWithError(
                ("not " + std::to_string(n) + " balloons at a frame start").c_str());
            break;
        }
        world.RunFrame(kStep);
    }
    if (state.error_occurred()) return;

    const double frames = static_cast<double>(state.iterations());
    const double expected = kHitsPerBalloonFrame * n * frames;
    const double hits = static_cast<double>(g_tally.hits);
    if (std::fabs(hits - expected) > kHitTolerance * expected) {
        state.SkipWithError(("hits " + std::to_string(g_tally.hits) + ", expected about " +
                             std::to_string(static_cast<long long>(expected)))
                                .c_str());
        return;
    }

    // The frame's time split: creation and destruction (the copies made in the per-frame step and
    // the end-of-frame destroys), collider upkeep (the physics step), the queries, and the scene
    // steps (everything else: walking the balloons, starts, sequences, clocks).
    const double replacing = Micros(g_tally.replacing);
    const double querying = Micros(g_tally.querying);
    const double createDestroy = replacing + split.Micros(FramePhase::Destroys);
    const double colliders = split.Micros(FramePhase::Physics);
    const double steps = split.MicrosTotal() - createDestroy - colliders - querying;
    auto perFrame = [](double value) {
        return benchmark::Counter(value, benchmark::Counter::kAvgIterations);
    };
    state.counters["steps_us"] = perFrame(steps);
    state.counters["create_destroy_us"] = perFrame(createDestroy);
    state.counters["destroys_us"] = perFrame(split.Micros(FramePhase::Destroys));  // of which
    state.counters["colliders_us"] = perFrame(colliders);
    state.counters["queries_us"] = perFrame(querying);
    state.counters["replaced"] = perFrame(static_cast<double>(g_tally.replaced));
    state.counters["hits_ratio"] = hits / expected;
    g_template = {};
}

BENCHMARK(RisingBalloons)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Iterations(kMeasuredFrames)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)  // mean, median, spread; the median is the figure
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
