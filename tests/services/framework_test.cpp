// Scheduled tasks, the scene controllers with their long-lived object, and the hook hub.
#include <gtest/gtest.h>

#include "engine/scene/scene_manager.hpp"
#include "services/cutils.hpp"
#include "services/framework.hpp"
#include "services/scheduled_tasks.hpp"
#include "services_world.hpp"

namespace {

using game::CUtils;
using game::ScheduledTasks;
using services_test::ServicesWorld;

// The first half of these tests hangs delayed tasks on a bare component, since a task belongs to
// the component it is scheduled on and ends with it. The second half loads small scenes to see how
// their controllers create one lasting object, report the scene entered and react when the app is
// paused and resumed. Time moves only through the frames a test runs, 1/60 s each, so delays are
// checked by counting frames.
struct Host : engine::Component {};

// The members depend on their order: the world must exist before the object is made in it, and the
// object before its component.
struct Tasks : ::testing::Test {
    ServicesWorld game;
    engine::GameObject* object = game.world().CreateObject("Host");
    Host* host = object->AddComponent<Host>();
    std::vector<std::pair<std::string, double>> ran;  // task, game clock when it ran

    // The name is copied into the task, which runs long after this call; the time is read when the
    // task runs, not when it is scheduled.
    ScheduledTasks::Task Record(std::string name) {
        return [this, name] { ran.emplace_back(name, game.world().time().time()); };
    }
};

TEST_F(Tasks, RunInTheOrderOfTheirDelaysOnTheGameClock) {
    // Scheduled in the reverse of the order they are due, so that running in the order of the
    // calls would fail.
    ScheduledTasks::Schedule(*host, 1.0f, Record("late"));
    ScheduledTasks::Schedule(*host, 0.5f, Record("early"));
    EXPECT_EQ(ScheduledTasks::behaviour.get(), host);
    // 90 frames are 1.5 s, enough for both delays. A task can only run on a frame, hence the
    // tolerance of one step.
    game.Frames(90);
    ASSERT_EQ(ran.size(), 2u);
    EXPECT_EQ(ran[0].first, "early");
    EXPECT_NEAR(ran[0].second, 0.5, game.dt);
    EXPECT_EQ(ran[1].first, "late");
    EXPECT_NEAR(ran[1].second, 1.0, game.dt);
}

// Even a delay of zero puts the task off to a later frame, so the caller finishes its own work
// first.
TEST_F(Tasks, NeverRunInsideTheCallThatSchedulesThem) {
    ScheduledTasks::Schedule(*host, 0, Record("now"));
    EXPECT_TRUE(ran.empty());
    game.Frames(2);  // asked between frames: the wait begins with the next one
    EXPECT_EQ(ran.size(), 1u);
}

TEST_F(Tasks, WaitWhileTheTimeScaleIsZero) {
    game.world().time().setTimeScale(0);
    ScheduledTasks::Schedule(*host, 0.5f, Record("held"));
    // Five seconds of frames at scale zero add nothing to the half second the task waits for.
    game.Frames(300);
    EXPECT_TRUE(ran.empty());
    game.world().time().setTimeScale(1);
    // 30 frames make up the 0.5 s, and one more is allowed for the start of the wait.
    game.Frames(31);
    EXPECT_EQ(ran.size(), 1u);
}

TEST_F(Tasks, DieWithTheirComponentsObject) {
    enum class Gone { Destroyed, Deactivated, ComponentDestroyed };
    for (const auto gone : {Gone::Destroyed, Gone::Deactivated, Gone::ComponentDestroyed}) {
        auto* other = game.world().CreateObject("Other");
        auto* component = other->AddComponent<Host>();
        ScheduledTasks::Schedule(*component, 0.5f, Record("gone"));
        // A sixth of a second, so the task is still pending when its owner goes.
        game.Frames(10);
        switch (gone) {
            case Gone::Destroyed:
                game.world().Destroy(other);
                break;
            case Gone::Deactivated:
                other->SetActive(false);
                break;
            case Gone::ComponentDestroyed:
                game.world().Destroy(component);
                break;
        }
        game.Frames(60);
        // Activating the object again must not revive the task: deactivation cancels it, it does
        // not pause it.
        if (gone == Gone::Deactivated) other->SetActive(true);
        game.Frames(60);
        EXPECT_TRUE(ran.empty()) << static_cast<int>(gone);
    }
}

struct Controllers : ::testing::Test {
    ServicesWorld game;
    void SetUp() override {
        const auto fixtures = ServicesWorld::FixturesDir();
        game.world().scenes().SetBuildList(
            {{"first", fixtures / "first_scene.json"}, {"second", fixtures / "second_scene.json"}},
            PUFTERIN_DATA_DIR);
        // Loads at once rather than with a later frame, so tests can read the instances straight
        // away.
        game.world().scenes().LoadSceneNow(0);
    }
    // Counts root objects only; one of the same name deeper in the scene is not seen.
    int CountNamed(const std::string& name) {
        int n = 0;
        for (auto* root : game.world().Roots())
            n += root->name() == name ? 1 : 0;
        return n;
    }
};

TEST_F(Controllers, TheFirstControllerMakesTheLongLivedObjectThatLaterScenesKeep) {
    auto* master = game::GameMaster::instance.get();
    ASSERT_NE(master, nullptr);
    EXPECT_TRUE(master->gameObject().IsChildOf(&game.world().keptRoot()));
    ASSERT_NE(game::GameConfig::instance.get(), nullptr) << "configuration rides on it";
    game.world().scenes().LoadScene("second");
    // LoadScene takes effect while frames run. The new scene's controller then has to find the
    // existing object instead of making another.
    game.Frames(2);
    EXPECT_EQ(game::GameMaster::instance.get(), master);
    EXPECT_EQ(CountNamed("GameMaster"), 1);

    // One placed directly in a scene removes its own object.
    game.Load(nlohmann::json::parse(
        R"({"objects": [{"name": "Stray", "components": [{"type": "GameMaster"}]}]})"));
    game.Frames(1);
    EXPECT_EQ(CountNamed("Stray"), 0);
    EXPECT_EQ(game::GameMaster::instance.get(), master);
}

TEST_F(Controllers, SceneEntryIsReportedWithTheControllersSceneName) {
    std::vector<std::string> entered;
    auto* hub = game::JobWorker::instance.get();
    ASSERT_NE(hub, nullptr);
    // The first scene is already loaded at this point and its name still reaches the listener,
    // because the entry is reported in a later frame and not during the load.
    hub->onEnterScene.AddListener([&](const std::string& name) { entered.push_back(name); });
    game.world().scenes().LoadScene(1);
    game.Frames(3);
    EXPECT_EQ(entered, (std::vector<std::string>{"first", "second"}));
}

TEST_F(Controllers, ComingBackToTheForegroundAsksForAnAdvertisementHalfASecondLater) {
    CUtils::SetActionTime("show_ads");  // so that the throttle reads the clock when it runs
    game.Frames(1);
    game.log.clear();
    // The throttle is seen only through the device clock: a frame in which the clock's read
    // counter rises is one in which it ran.
    const auto throttled = [&] {
        const int before = game.clock.reads;
        game.Frames(1);
        return game.clock.reads > before;
    };

    game.world().QueueAppPause(true);
    EXPECT_FALSE(throttled());
    EXPECT_EQ(game.log, std::vector<std::string>{"On Application Pause"});
    for (int i = 0; i < 60; ++i)
        EXPECT_FALSE(throttled()) << "background only logs";

    game.world().QueueAppPause(false);
    EXPECT_FALSE(throttled());
    EXPECT_EQ(game.LogCount("On Application Pause"), 2u);
    // One frame has already run since the return to the foreground. A read in the 31st frame ends
    // the loop with 30 counted, which is 0.5 s; the limit of 120 ends it if no read comes.
    int frames = 1;
    while (!throttled() && frames < 120)
        ++frames;
    EXPECT_NEAR(frames * game.dt, 0.5, game.dt);
}

// This scene holds nothing but the controller, so the hub is absent; the start must get through
// with a single log line.
TEST(ControllerWithoutHub, StartsWithALogLine) {
    ServicesWorld game;
    game.Load(nlohmann::json::parse(R"({"objects": [{"name": "GameController",
        "components": [{"type": "GameController", "sceneName": "Lonely"}]}]})"));
    game.Frames(1);
    EXPECT_EQ(game.LogCount("No JobWorker"), 1u);
}

}  // namespace
