// The game clock, the seeded random generator and touches.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <vector>

#include "engine/input/input.hpp"
#include "engine/random/random.hpp"
#include "engine/time/time.hpp"
#include "recorder.hpp"

namespace {

using core_test::CoreTest;
using engine::Input;
using engine::Random;
using engine::Time;
using engine::TouchPhase;

// Reads the clocks in the per-frame and the late step.
class ClockReader : public engine::Component {
  public:
    // The clock gives no negative values in this test, so a step that never ran shows up as -1.
    double timeInUpdate = -1, timeInLate = -1;
    float deltaInUpdate = -1, unscaledDeltaInUpdate = -1;

    void Update() override {
        timeInUpdate = Time::Now().time();
        deltaInUpdate = Time::Now().deltaTime();
        unscaledDeltaInUpdate = Time::Now().unscaledDeltaTime();
    }
    void LateUpdate() override { timeInLate = Time::Now().time(); }
};

using Clock = CoreTest;

// With scales 1, 0.5, 0, 0, 2, 1 the frames see times of 0, 1, 1.5, 1.5, 1.5 and 3.5 steps. The
// scaled clock ends at 4.5 steps and the unscaled one at 6.
TEST_F(Clock, AdvancesAtTheEndOfTheFrameByTheStepTimesTheScale) {
    auto* reader = Make("Reader")->AddComponent<ClockReader>();
    double expectedTime = 0, expectedUnscaled = 0;
    // Scale 0 comes twice so that a frame also starts with the clock already standing still: time
    // stays put, while unscaled time and the frame count go on.
    for (const float scale : {1.0f, 0.5f, 0.0f, 0.0f, 2.0f, 1.0f}) {
        world.time().setTimeScale(scale);
        const double step = kStep * static_cast<double>(scale);
        const auto frame = world.time().frameCount();
        Frames(1);
        EXPECT_DOUBLE_EQ(reader->timeInUpdate, expectedTime) << "scale " << scale;
        EXPECT_DOUBLE_EQ(reader->timeInLate, expectedTime) << "the whole frame sees one time";
        EXPECT_FLOAT_EQ(reader->deltaInUpdate, static_cast<float>(step)) << "scale " << scale;
        EXPECT_FLOAT_EQ(reader->unscaledDeltaInUpdate, static_cast<float>(kStep));
        // The expected totals move only after the in-frame readings are compared, since those
        // readings belong to the time before this step.
        expectedTime += step;
        expectedUnscaled += kStep;
        EXPECT_DOUBLE_EQ(world.time().time(), expectedTime) << "scale " << scale;
        EXPECT_DOUBLE_EQ(world.time().unscaledTime(), expectedUnscaled);
        EXPECT_EQ(world.time().frameCount(), frame + 1);
    }
}

TEST(RandomRanges, StayInsideTheirBounds) {
    engine::World world;
    // A fixed seed makes each run draw the same numbers, so the coverage checks below cannot pass
    // one time and fail the next.
    world.random().Seed(20240611);
    // The draws below go through Global(), so it has to be the generator that was just seeded.
    EXPECT_EQ(&Random::Global(), &world.random());
    constexpr int kDraws = 20000;

    struct IntCase {
        int min, maxExclusive;
    };
    // The upper bound is left out: -3..3 has six values and 5..6 only one. Even 0..60 gets about
    // 333 draws for each value, enough for all of them to come up.
    for (const auto& c : {IntCase{0, 60}, IntCase{-3, 3}, IntCase{5, 6}, IntCase{0, 2}}) {
        std::set<int> seen;
        for (int i = 0; i < kDraws; ++i) {
            const int v = Random::Global().Range(c.min, c.maxExclusive);
            ASSERT_GE(v, c.min) << c.min << ".." << c.maxExclusive;
            ASSERT_LT(v, c.maxExclusive) << c.min << ".." << c.maxExclusive;
            seen.insert(v);
        }
        EXPECT_EQ(seen.size(), static_cast<std::size_t>(c.maxExclusive - c.min))
            << "every value of " << c.min << ".." << c.maxExclusive << " comes up";
    }
    EXPECT_EQ(Random::Global().Range(7, 7), 7) << "an empty range gives its minimum";

    struct FloatCase {
        float min, max;
    };
    for (const auto& c : {FloatCase{-3, 3}, FloatCase{0.1f, 0.7f}, FloatCase{1.5f, 1.75f},
                          FloatCase{-0.001f, 1e6f}, FloatCase{2, 2}}) {
        // Each starts at the opposite end, so the first draw replaces both.
        float low = c.max, high = c.min;
        for (int i = 0; i < kDraws; ++i) {
            const float v = Random::Global().Range(c.min, c.max);
            ASSERT_GE(v, c.min) << c.min << ".." << c.max;
            // Unlike the int range, the float range may return its upper bound, which is why 2..2
            // is a valid case and must give exactly 2.
            ASSERT_LE(v, c.max) << c.min << ".." << c.max;
            low = std::min(low, v);
            high = std::max(high, v);
        }
        // The draws spread over the whole range, not a corner of it.
        const float span = c.max - c.min;
        // For -3..3 the lowest draw must be at most -2.94 and the highest at least 2.94.
        EXPECT_LE(low, c.min + span * 0.01f) << c.min << ".." << c.max;
        EXPECT_GE(high, c.max - span * 0.01f) << c.min << ".." << c.max;
    }
    for (int i = 0; i < kDraws; ++i) {
        const float v = Random::Global().Value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
    }
}

TEST(RandomRanges, TheSameSeedGivesTheSameDraws) {
    // Int and float draws alternate on one generator, so the comparison covers the order in which
    // both kinds use up the sequence. Ints below 1000 fit a float exactly.
    auto draws = [](std::uint32_t seed) {
        Random r(seed);
        std::vector<float> out;
        for (int i = 0; i < 50; ++i) {
            out.push_back(static_cast<float>(r.Range(0, 1000)));
            out.push_back(r.Range(-3.0f, 3.0f));
        }
        return out;
    };
    EXPECT_EQ(draws(7), draws(7));
    EXPECT_NE(draws(7), draws(8));

    // Reseeding the world's generator starts its sequence over.
    engine::World world;
    world.random().Seed(7);
    const int first = Random::Global().Range(0, 1000000);
    // Thrown away: it moves the sequence on, so the reseed has to go back past two draws.
    Random::Global().Range(0, 1000000);
    world.random().Seed(7);
    EXPECT_EQ(Random::Global().Range(0, 1000000), first);
}

using Touches = CoreTest;

TEST_F(Touches, BeginOnlyInTheLandingFrameAndEndOnlyInTheReleaseFrame) {
    using Phase = std::optional<TouchPhase>;
    // The events are queued before the frame runs; the rest is what the middle of that frame must
    // show. An empty phase means there is no touch with that index.
    struct Frame {
        std::function<void(Input&)> events;
        Phase first, second;
        int count;
    };
    const auto none = [](Input&) {};
    // The rows run in order on one input, so each builds on the touches the earlier ones left
    // down. A released touch still counts in its release frame (2) and is gone in the next (1),
    // while touch 1 keeps its index. The last row puts index 0 down again, and it must begin
    // afresh.
    const Frame frames[] = {
        {[](Input& in) {
             in.QueueTouchDown(0, {100, 200});
         },
         TouchPhase::Began,
         {},
         1},
        {none, TouchPhase::Stationary, {}, 1},
        {[](Input& in) {
             in.QueueTouchMove(0, {150, 250});
         },
         TouchPhase::Moved,
         {},
         1},
        {[](Input& in) {
             in.QueueTouchDown(1, {10, 20});
         },
         TouchPhase::Stationary, TouchPhase::Began, 2},
        {[](Input& in) { in.QueueTouchUp(0); }, TouchPhase::Ended, TouchPhase::Stationary, 2},
        {none, {}, TouchPhase::Stationary, 1},
        {[](Input& in) { in.QueueTouchUp(1); }, {}, TouchPhase::Ended, 1},
        {none, {}, {}, 0},
        {[](Input& in) {
             in.QueueTouchDown(0, {5, 5});
         },
         TouchPhase::Began,
         {},
         1},
    };
    auto phaseOf = [](int index) -> Phase {
        // Looked up by the touch's own index, not its place among the live ones: touch 1 is still
        // found as 1 when it is the only one left.
        const auto* touch = Input::Now().GetTouch(index);
        if (!touch) return std::nullopt;
        EXPECT_EQ(touch->index, index);
        return touch->phase;
    };
    int n = 0;
    for (const auto& f : frames) {
        f.events(world.input());
        Phase first, second;
        // No frame reports -1 touches, so a frame that never rendered fails, even where both
        // phases are expected to be empty.
        int count = -1;
        // Read in the middle of the frame, where the game reads it.
        world.onRender = [&] {
            first = phaseOf(0);
            second = phaseOf(1);
            count = Input::Now().touchCount();
        };
        Frames(1);
        EXPECT_EQ(first, f.first) << "frame " << n;
        EXPECT_EQ(second, f.second) << "frame " << n;
        EXPECT_EQ(count, f.count) << "frame " << n;
        ++n;
    }
    // The callback refers to locals of the loop body that no longer exist, so it must not stay set
    // for a later frame.
    world.onRender = nullptr;
}

}  // namespace
