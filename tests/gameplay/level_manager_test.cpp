// The game controller: set-up, spawning, scoring and double points.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/core/scene_assembly.hpp"
#include "engine/data/registry.hpp"
#include "engine/sequence/scheduler.hpp"
#include "engine/ui/ui.hpp"
#include "gameplay/baloon_particle.hpp"
#include "gameplay/level_manager.hpp"
#include "testing/game_world.hpp"

namespace {

using game::LevelManager;
using testing_support::GameWorld;

TEST(LevelManagerSetUp, SplitsTheGameLengthIntoMinutesAndSeconds) {
    struct Case {
        float gameTime, minutes, seconds;
    };
    // 125.5 s gives 2 whole minutes and leaves 5.5 s, the fraction staying in the seconds; 60
    // gives 1 and 0 rather than 0 and 60. These values are exact in binary, so they can be
    // compared for equality.
    for (const auto& c :
         {Case{60, 1, 0}, Case{90, 1, 30}, Case{45, 0, 45}, Case{125.5f, 2, 5.5f}}) {
        GameWorld game("Level", 1);
        auto& controller = *LevelManager::levelManager.get();
        controller.gameTime = c.gameTime;
        controller.Awake();  // the set-up again, with this length
        EXPECT_EQ(controller.timer->minutes, c.minutes) << c.gameTime;
        EXPECT_EQ(controller.timer->seconds, c.seconds) << c.gameTime;
    }
}

TEST(LevelManagerSetUp, ResetsTheSharedStateAndTurnsTheFallingSpeedDownwards) {
    // These flags are static and outlive any world, so they are made dirty before the world is
    // built: its set-up has to clear what an earlier game left behind.
    LevelManager::gamePaused = LevelManager::gameOver = LevelManager::doublePointsActive = true;
    LevelManager::alreadyContinuedWithVideo = true;
    GameWorld game("Level", 1);
    auto& controller = *LevelManager::levelManager.get();
    EXPECT_FALSE(LevelManager::gamePaused || LevelManager::gameOver ||
                 LevelManager::doublePointsActive || LevelManager::alreadyContinuedWithVideo);
    EXPECT_LT(controller.fallingSpeed, 0);
    EXPECT_EQ(controller.pointsMultiplier, 1);
    // The sum is when the double points end. Below zero it lies before the clock's start, so no
    // period counts as running in a new game.
    EXPECT_LT(controller.doublePointsStartTime + controller.doublePointsDuration, 0);
}

TEST(LevelManagerScore, ShowsTheScoreTimesTheMultiplier) {
    GameWorld game("Level", 1);
    auto& controller = *LevelManager::levelManager.get();
    controller.pointsMultiplier = 2;
    controller.ScorePoint(1);
    EXPECT_EQ(controller.pointsTextHolder->text, "2");
    controller.pointsMultiplier = 1;
    // The multiplier applies to the points as they are scored, not to the total: 1 x 2 = 2, then 2
    // + (-5 x 1) = -3. The total may go below zero.
    controller.ScorePoint(-5);
    EXPECT_EQ(controller.pointsTextHolder->text, "-3");
}

TEST(LevelManagerDoublePoints, LastsItsDurationAndASecondOneRestartsIt) {
    GameWorld game("Level", 1);
    auto& controller = *LevelManager::levelManager.get();
    controller.doublePointsDuration = 5;
    auto* indicator = game.world().CreateObject("DoubleCoins");
    indicator->SetActive(false);
    controller.doubleCoinsIndicator = indicator;

    // Moves the clock well away from zero, so a period measured from the start of the game instead
    // of from now would already be over.
    game.Seconds(10);
    controller.StartDoublePoints();
    EXPECT_TRUE(LevelManager::doublePointsActive);
    EXPECT_TRUE(indicator->activeSelf());
    const double start = game.world().time().time();
    // The end itself still belongs to the period: at exactly start + 5 double points are on, and
    // the loop leaves in the first frame whose clock is past it.
    while (game.world().time().time() <= start + 5) {
        controller.CheckDoublePointsExpiry();
        EXPECT_TRUE(LevelManager::doublePointsActive)
            << "still on at " << game.world().time().time();
        game.Frames(1);
    }
    controller.CheckDoublePointsExpiry();
    EXPECT_FALSE(LevelManager::doublePointsActive) << "over in the first frame past its end";
    EXPECT_EQ(controller.pointsMultiplier, 1);
    EXPECT_FALSE(indicator->activeSelf());

    controller.StartDoublePoints();
    game.Seconds(4);
    controller.StartDoublePoints();  // restarts the period from now
    // 4 + 4 = 8 s after the first start, beyond its 5 s, but only 4 s after the second one.
    game.Seconds(4);
    controller.CheckDoublePointsExpiry();
    EXPECT_TRUE(LevelManager::doublePointsActive);
}

TEST(LevelManagerSpawn, EachNewBalloonGoesFirstAndSpawningFreezesWithTime) {
    GameWorld game("Level", 9);
    auto& controller = *LevelManager::levelManager.get();
    auto& holder = *controller.baloonsHolder.get();
    int spawned = 0;
    engine::GameObject* newest = nullptr;
    for (int frame = 0; frame < 600; ++frame) {
        const int before = holder.childCount();
        game.Frames(1);
        if (holder.childCount() > before) {
            ++spawned;
            // Only the addresses are compared, so it does not matter if the earlier balloon has
            // already left.
            EXPECT_NE(holder.child(0), newest) << "the new balloon is the first child";
            newest = holder.child(0);
            EXPECT_NEAR(newest->position().y, -6.0f, 0.5f) << "it starts below the screen";
        }
    }
    // Spawn intervals are 0.35 to 0.85 s: ten seconds bring between 11 and 29 balloons.
    EXPECT_GE(spawned, 11);
    // 10 / 0.85 is about 11.8, so at least 11 whole intervals fit; 10 / 0.35 is about 28.6, which
    // gives 28 and room for one more at the very start.
    EXPECT_LE(spawned, 29);

    game.world().time().setTimeScale(0);
    const int frozen = holder.childCount();
    // Thirty seconds of frames would bring dozens of spawns if the sequence waited on unscaled
    // time.
    game.Seconds(30);
    EXPECT_EQ(holder.childCount(), frozen) << "no balloon spawns while time is frozen";
    EXPECT_EQ(holder.child(0), newest);
    game.world().time().setTimeScale(1);
    // Longer than the longest interval of 0.85 s, so a spawn has to fall within it.
    game.Seconds(1);
    // Balloons leave at the top meanwhile: the newest one, not the count, shows a spawn.
    EXPECT_NE(holder.child(0), newest) << "spawning goes on when time runs again";
    EXPECT_TRUE(game.world().scheduler().IsRunning(controller, "SpawnBaloon"));
    EXPECT_EQ(game.world().scheduler().runningCount(), 1u) << "one spawn sequence at a time";
}

// The pools keep where their last walk ended and the elements' feedback found at hand; whatever
// happens to an element or to a pool between requests, each request must still take what a walk
// from the first element, asking each for its feedback, would: the first idle one.
TEST(LevelManagerPools, EveryRequestTakesTheFirstIdleElementWhateverBecameOfThePool) {
    using game::BaloonParticle;
    GameWorld game("Level", 5);
    auto& world = game.world();
    // Without new balloons the pools change only through the requests and disturbances made below.
    world.scheduler().Stop(*LevelManager::levelManager.get(), "SpawnBaloon");
    game.Frames(1);
    const auto* type = engine::Registry::Global().Find("BaloonParticle");
    struct NoRefs : engine::RefResolver {
        engine::GameObject* Resolve(const std::string&) const override { return nullptr; }
    };
    // The measure the controller is held to: it looks the component up afresh each time and
    // remembers nothing. A dead element and one that has lost its feedback both give null.
    auto feedback = [](const engine::ObjectRef& e) {
        auto* object = e.get();
        return object ? object->GetComponent<BaloonParticle>() : nullptr;
    };
    // The fixed seed repeats the same run every time, so a failing step number can be reached
    // again.
    std::mt19937 pick(11);
    // The generator's output is fixed by the standard, while that of the library's distributions
    // is not, so the remainder keeps the sequence equal everywhere. `n` must not be 0, hence the
    // checks for empty strays below.
    auto any = [&](std::size_t n) { return static_cast<std::size_t>(pick() % n); };
    std::vector<engine::ObjectRef> strays;  // copies of elements, outside every pool

    using Pool = std::vector<engine::ObjectRef>;
    struct Request {
        const char* field;
        std::function<void(LevelManager&, engine::Vec3)> play;
    };
    const std::vector<Request> requests = {
        {"bombParticlesPool",
         [](LevelManager& m, engine::Vec3 at) { m.PlayBombParticleOnPosition(at); }},
        {"addPointsAnimationsPool",
         [](LevelManager& m, engine::Vec3 at) { m.PlayAddPointOnPosition(at, 1); }},
    };
    const auto* controllerType = engine::Registry::Global().Find("LevelManager");
    auto poolOf = [&](const Request& r) -> const Pool& {
        // Looked up at each call, since a disturbance can put another controller in this place.
        auto* m = LevelManager::levelManager.get();
        return std::string_view(r.field) == "bombParticlesPool" ? m->bombParticlesPool
                                                                : m->addPointsAnimationsPool;
    };
    // Pools are data: a new list of elements comes the way a scene file or the runner writes it.
    struct Listed : engine::RefResolver {
        std::vector<engine::GameObject*> objects;
        // An id is simply the object's index in the list, written as text: the third object is "2"
        // and resolves to objects[2]. `write` makes the ids in the same order.
        engine::GameObject* Resolve(const std::string& id) const override {
            return objects[std::stoul(id)];
        }
    };
    auto write = [&](const Request& r, Listed listed) {
        auto ids = engine::Json::array();
        for (std::size_t i = 0; i < listed.objects.size(); ++i)
            ids.push_back(std::to_string(i));
        controllerType->field(r.field)->load(*LevelManager::levelManager.get(), ids, listed);
    };
    auto listedNow = [&](const Request& r) {
        Listed listed;
        for (const auto& e : poolOf(r))
            listed.objects.push_back(e.get());
        return listed;
    };

    struct Disturbance {
        const char* what;
        std::function<void(const Request&, const Pool&)> apply;
    };
    const std::vector<Disturbance> disturbances = {
        {"time passes", [&](auto&, auto&) { game.Frames(static_cast<int>(1 + any(40))); }},
        {"an element is played by something else",
         [&](auto&, const Pool& pool) {
             if (auto* p = feedback(pool[any(pool.size())])) p->PlayBaloonParticle();
         }},
        {"data writes an element idle or busy",
         [&](auto&, const Pool& pool) {
             // Changes the flag behind the controller's back: an element before the place where
             // its last walk ended may suddenly be idle again.
             if (auto* p = feedback(pool[any(pool.size())]))
                 type->field("active")->load(*p, any(2) == 0, NoRefs{});
         }},
        {"an element is copied",
         [&](auto&, const Pool& pool) {
             if (auto* e = pool[any(pool.size())].get()) strays.push_back(world.Instantiate(*e));
         }},
        {"an element goes at the end of the frame",
         [&](auto&, const Pool& pool) {
             // Until a frame has run the element is still there and can be taken, whereas the
             // disturbance after this one empties the reference without any frame between.
             if (auto* e = pool[any(pool.size())].get()) world.Destroy(e);
         }},
        {"an element is freed at once",
         [&](auto&, const Pool& pool) {
             if (auto* e = pool[any(pool.size())].get()) engine::SceneAssembly::FreeNow(world, *e);
         }},
        {"an element's feedback goes",
         [&](auto&, const Pool& pool) {
             if (auto* p = feedback(pool[any(pool.size())])) world.Destroy(p);
         }},
        {"an element is deactivated or activated again",
         [&](auto&, const Pool& pool) {
             // Whether an element is idle depends on its feedback's own `active` field alone, so a
             // deactivated object with idle feedback still counts as the first idle one.
             if (auto* e = pool[any(pool.size())].get()) e->SetActive(!e->activeSelf());
         }},
        {"data puts a copy in an element's place",
         [&](const Request& r, const Pool& pool) {
             if (strays.empty()) return;
             auto listed = listedNow(r);
             listed.objects[any(pool.size())] = strays[any(strays.size())].get();
             write(r, listed);
         }},
        {"data adds a copy to the pool",
         [&](const Request& r, const Pool&) {
             if (strays.empty()) return;
             auto listed = listedNow(r);
             // The copy also stays among the strays, so a later turn can put the same object into
             // a pool twice.
             listed.objects.push_back(strays[any(strays.size())].get());
             write(r, listed);
         }},
        {"the controller is copied and the copy takes over",
         [&](auto&, auto&) {
             auto* copy = world.Instantiate(LevelManager::levelManager->gameObject());
             // The copy starts its own spawn sequence, which is stopped just like the original's.
             world.scheduler().Stop(*copy->GetComponent<LevelManager>(), "SpawnBaloon");
         }},
    };

    // Serves as the mark of a request: it grows by 1 each time, so an element standing at the
    // current x was placed by the current request. It stays below 10000, where a float holds whole
    // numbers exactly.
    float x = 1;
    int taken = 0, dropped = 0;
    const char* last = "nothing yet";
    for (int step = 0; step < 1500; ++step) {
        const auto& request = requests[any(requests.size())];
        // About one step in three disturbs the pools; the rest make one to six requests each,
        // roughly 3500 in all.
        if (any(3) == 0) {
            const auto& d = disturbances[any(disturbances.size())];
            d.apply(request, poolOf(request));
            last = d.what;
            continue;
        }
        // Several requests in a row, as a blast makes them.
        for (int n = static_cast<int>(1 + any(6)); n > 0; --n) {
            auto& m = *LevelManager::levelManager.get();
            const auto& elements = poolOf(request);
            // The pool's size stands for "none idle". The answer has to be found before the
            // request is played, because playing makes the element busy.
            std::size_t first = elements.size();
            for (std::size_t i = 0; i < elements.size() && first == elements.size(); ++i) {
                if (auto* p = feedback(elements[i]); p && !p->active) first = i;
            }
            x += 1;
            request.play(m, {x, 0, 0});
            for (std::size_t i = 0; i < elements.size(); ++i) {
                auto* e = elements[i].get();
                const bool here = e && e->localPosition().x == x;
                // A pool may hold one object twice: either place is that object.
                const bool theFirst =
                    first < elements.size() && (i == first || elements[i] == elements[first]);
                // With no idle element theFirst is false everywhere, so the check also demands
                // that a request on a full pool moves nothing instead of taking a busy element.
                EXPECT_EQ(here, theFirst) << "step " << step << ", element " << i << ", first idle "
                                          << first << ", after: " << last;
            }
            (first < elements.size() ? taken : dropped) += 1;
        }
    }
    // Both answers came often enough for the walk's shortcuts to have been tried.
    EXPECT_GT(taken, 300);
    EXPECT_GT(dropped, 300);
}

}  // namespace

TEST(LevelManagerSpawn, EveryBalloonRisesWhollyInsideAPhoneScreenFromBelowIt) {
    // A 9:16 phone: the camera shows the whole spawn band, and a new balloon starts out of view.
    GameWorld game("Level", 3);
    auto& world = game.world();
    world.screen().width = 1080;
    world.screen().height = 1920;
    auto& holder = *LevelManager::levelManager.get()->baloonsHolder.get();
    auto* camera = engine::Camera::main();
    ASSERT_NE(camera, nullptr);
    engine::GameObject* newest = nullptr;
    int seen = 0;
    for (int frame = 0; frame < 1800; ++frame) {
        game.Frames(1);
        auto* first = holder.childCount() > 0 ? holder.child(0) : nullptr;
        // A new balloon is the first child, so a changed first child marks a spawn. Each is
        // measured once, in the frame it appears, before it has risen into view.
        if (!first || first == newest) continue;
        newest = first;
        ++seen;
        auto* body = newest->FindChild("Body");
        ASSERT_NE(body, nullptr);
        const auto* rect = body->GetComponent<engine::RectTransform>();
        ASSERT_NE(rect, nullptr);
        // The balloon's picture in screen pixels, from its world place and its world size.
        const auto scale = body->lossyScale();
        const auto centre = camera->WorldToScreenPoint(body->position());
        // Half the rectangle's size times the world scale leads from the centre to the upper right
        // corner: a width of 2 at scale 0.5 gives 0.5 to the side.
        const engine::Vec3 corner{rect->size.x * 0.5f * scale.x, rect->size.y * 0.5f * scale.y, 0};
        const auto edge = camera->WorldToScreenPoint(body->position() + corner);
        // Screen y grows downwards, so the upper corner has the smaller y and the subtraction is
        // turned round to keep the height positive.
        const float halfWidth = edge.x - centre.x, halfHeight = centre.y - edge.y;
        EXPECT_GE(centre.x - halfWidth, 0.0f) << "balloon " << seen << " at " << centre.x;
        EXPECT_LE(centre.x + halfWidth, 1080.0f) << "balloon " << seen << " at " << centre.x;
        // The upper edge must lie at or below the screen's bottom: a balloon 200 pixels high needs
        // its centre at 2020 or more.
        EXPECT_GE(centre.y - halfHeight, 1920.0f) << "balloon " << seen << " starts in view";
    }
    // 1800 frames are 30 s, and even at the longest interval of 0.85 s about 35 balloons come. The
    // bound keeps the checks above from passing because hardly any balloon was looked at.
    EXPECT_GE(seen, 30);
}
