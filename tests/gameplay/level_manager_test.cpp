// The game controller: set-up, spawning, scoring and double points.
#include <gtest/gtest.h>

#include "engine/sequence/scheduler.hpp"
#include "engine/ui/ui.hpp"
#include "gameplay/level_manager.hpp"
#include "testing/game_world.hpp"

namespace {

using game::LevelManager;
using testing_support::GameWorld;

TEST(LevelManagerSetUp, SplitsTheGameLengthIntoMinutesAndSeconds) {
    struct Case {
        float gameTime, minutes, seconds;
    };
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
    LevelManager::gamePaused = LevelManager::gameOver = LevelManager::doublePointsActive = true;
    LevelManager::alreadyContinuedWithVideo = true;
    GameWorld game("Level", 1);
    auto& controller = *LevelManager::levelManager.get();
    EXPECT_FALSE(LevelManager::gamePaused || LevelManager::gameOver ||
                 LevelManager::doublePointsActive || LevelManager::alreadyContinuedWithVideo);
    EXPECT_LT(controller.fallingSpeed, 0);
    EXPECT_EQ(controller.pointsMultiplier, 1);
    EXPECT_LT(controller.doublePointsStartTime + controller.doublePointsDuration, 0);
}

TEST(LevelManagerScore, ShowsTheScoreTimesTheMultiplier) {
    GameWorld game("Level", 1);
    auto& controller = *LevelManager::levelManager.get();
    controller.pointsMultiplier = 2;
    controller.ScorePoint(1);
    EXPECT_EQ(controller.pointsTextHolder->text, "2");
    controller.pointsMultiplier = 1;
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

    game.Seconds(10);
    controller.StartDoublePoints();
    EXPECT_TRUE(LevelManager::doublePointsActive);
    EXPECT_TRUE(indicator->activeSelf());
    const double start = game.world().time().time();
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
            EXPECT_NE(holder.child(0), newest) << "the new balloon is the first child";
            newest = holder.child(0);
            EXPECT_NEAR(newest->position().y, -6.0f, 0.5f) << "it starts below the screen";
        }
    }
    // Spawn intervals are 0.35 to 0.85 s: ten seconds bring between 11 and 29 balloons.
    EXPECT_GE(spawned, 11);
    EXPECT_LE(spawned, 29);

    game.world().time().setTimeScale(0);
    const int frozen = holder.childCount();
    game.Seconds(30);
    EXPECT_EQ(holder.childCount(), frozen) << "no balloon spawns while time is frozen";
    EXPECT_EQ(holder.child(0), newest);
    game.world().time().setTimeScale(1);
    game.Seconds(1);
    // Balloons leave at the top meanwhile: the newest one, not the count, shows a spawn.
    EXPECT_NE(holder.child(0), newest) << "spawning goes on when time runs again";
    EXPECT_TRUE(game.world().scheduler().IsRunning(controller, "SpawnBaloon"));
    EXPECT_EQ(game.world().scheduler().runningCount(), 1u) << "one spawn sequence at a time";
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
        const engine::Vec3 corner{rect->size.x * 0.5f * scale.x, rect->size.y * 0.5f * scale.y, 0};
        const auto edge = camera->WorldToScreenPoint(body->position() + corner);
        const float halfWidth = edge.x - centre.x, halfHeight = centre.y - edge.y;
        EXPECT_GE(centre.x - halfWidth, 0.0f) << "balloon " << seen << " at " << centre.x;
        EXPECT_LE(centre.x + halfWidth, 1080.0f) << "balloon " << seen << " at " << centre.x;
        EXPECT_GE(centre.y - halfHeight, 1920.0f) << "balloon " << seen << " starts in view";
    }
    EXPECT_GE(seen, 30);
}
