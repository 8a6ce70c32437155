// A game's whole life: pause, continue, game over, continue once, restart and home.
#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/data/registry.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/sequence/scheduler.hpp"
#include "gameplay/level_manager.hpp"
#include "screens/app_objects.hpp"
#include "screens/menu_manager.hpp"
#include "testing/game_world.hpp"

namespace {

using game::LevelManager;
using game::MenuManager;

// Each test gets its own "Level" world and a preference store in a folder named after the process
// id, so test processes running side by side do not see each other's best scores.
struct GameFlow : ::testing::Test {
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("pufterin-flow-" + std::to_string(getpid()));
    std::unique_ptr<engine::PrefStore> prefs;
    std::unique_ptr<testing_support::GameWorld> game;

    void SetUp() override {
        // A folder left by an earlier process with the same id would bring its stored best along.
        std::filesystem::remove_all(folder);
        prefs = std::make_unique<engine::PrefStore>(folder / "prefs.db");
        game = std::make_unique<testing_support::GameWorld>(
            "Level", 5, [&](engine::World& w) { w.setPrefs(prefs.get()); });
        game->Frames(1);
    }
    void TearDown() override {
        // The world holds the bare pointer given to setPrefs, so it goes before the store, and the
        // store goes before the folder under it is deleted.
        game.reset();
        prefs.reset();
        std::filesystem::remove_all(folder);
    }
    LevelManager& Controller() { return *LevelManager::levelManager.get(); }
    MenuManager& Menus() { return *MenuManager::OfScene(); }
    float Scale() { return game->world().time().timeScale(); }
    bool Shown(const engine::ObjectRef& popup) { return popup && popup->activeInHierarchy(); }
    // Runs until a wait of `seconds` started now has passed: the frame whose clock reads its end.
    void After(double seconds) {
        game->Seconds(seconds);
        game->Frames(1);
    }
    void RunOut() {
        // The level's countdown starts below one minute, so taking 100 s away puts it past its end
        // whatever has elapsed; the frames that follow let the timer notice. Time must be running
        // on entry, because a paused countdown stands still.
        Controller().timer->AddTime(-100);
        game->Seconds(1.05);
    }
};

TEST_F(GameFlow, PausingFreezesTimeBehindThePausePopupAndASecondRequestChangesNothing) {
    auto& m = Controller();
    m.PauseGame();
    EXPECT_TRUE(LevelManager::gamePaused);
    EXPECT_TRUE(m.timer->gamePaused);
    EXPECT_EQ(Scale(), 0.0f);
    EXPECT_TRUE(Shown(m.pausePopup));
    EXPECT_TRUE(Menus().popupOpened);
    // A copy of the text, not a reference, so the later comparison is with the label as it was at
    // the pause.
    const auto label = m.timer->timer->text;
    game->Seconds(3);
    EXPECT_EQ(m.timer->timer->text, label) << "the countdown stands still";

    // Continue: time runs at once, the touches and the countdown 0.1 s later.
    m.ContinueGame();
    EXPECT_EQ(Scale(), 1.0f);
    m.PauseGame();  // while the popup is still closing: ignored
    EXPECT_TRUE(LevelManager::gamePaused);
    After(0.1);
    EXPECT_FALSE(LevelManager::gamePaused);
    EXPECT_FALSE(m.timer->gamePaused);
    EXPECT_TRUE(Menus().popupOpened) << "the pause popup takes 0.17 s to leave";
    // 0.1 + 0.07 makes the 0.17 s the popup needs. The game is running again before the popup slot
    // is free, and the two checks of popupOpened stand on either side of that moment.
    After(0.07);
    EXPECT_FALSE(Menus().popupOpened);
    EXPECT_FALSE(Shown(m.pausePopup));
}

TEST_F(GameFlow, GoingToTheBackgroundPausesAndComingBackLeavesTheGamePaused) {
    game->world().QueueAppPause(true);
    game->Frames(1);
    EXPECT_TRUE(LevelManager::gamePaused);
    EXPECT_TRUE(Shown(Controller().pausePopup));
    game->world().QueueAppPause(false);
    // Several frames, so that anything reacting to the return has had its chance to unpause.
    game->Frames(5);
    EXPECT_TRUE(LevelManager::gamePaused);
}

TEST_F(GameFlow, TheEndShowsTheGameOverPopupAndStoresABeatenBest) {
    // The default of -1 tells a stored 0 from a key that was never written.
    EXPECT_EQ(prefs->GetInt("ScoreOfTheHighes", -1), 0) << "the app-wide settings made sure of it";
    Controller().pointsScored = 12;
    RunOut();
    EXPECT_TRUE(LevelManager::gameOver);
    EXPECT_EQ(Scale(), 0.0f);
    EXPECT_TRUE(Shown(Controller().gameOverPopup));
    EXPECT_EQ(prefs->GetInt("ScoreOfTheHighes", 0), 12);
    game->Frames(1);
    auto& best = game->At("Canvas/PopUpGameOver/Panel/BestText");
    EXPECT_EQ(best.GetComponent<engine::Text>()->text, "Best 12");
}

TEST_F(GameFlow, TheGameOverPopupCelebratesOnlyAScoreAboveTheStoredBest) {
    struct Case {
        int score;
        bool celebrated;
    };
    // The cases stand on both sides of the stored 20 and on it: equalling the best is no new best,
    // only 21 is.
    for (const auto c : {Case{19, false}, Case{20, false}, Case{21, true}}) {
        // Written anew for each case, since a game over can raise the stored value.
        prefs->SetInt("ScoreOfTheHighes", 20);
        // The old world has to go first: the assignment alone would build the new world while the
        // old one still lived, and both would share the static LevelManager state.
        game.reset();
        game = std::make_unique<testing_support::GameWorld>(
            "Level", 5, [&](engine::World& w) { w.setPrefs(prefs.get()); });
        game->Frames(1);
        Controller().pointsScored = c.score;
        RunOut();
        game->Frames(1);
        auto& panel = game->At("Canvas/PopUpGameOver/Panel");
        auto* badge = panel.FindChild("NewBest");
        ASSERT_NE(badge, nullptr);
        EXPECT_EQ(badge->activeSelf(), c.celebrated) << c.score;
        auto* best = panel.FindChild("BestText");
        ASSERT_NE(best, nullptr);
        EXPECT_EQ(best->activeSelf(), !c.celebrated) << "the badge takes the best's line";
        if (!c.celebrated) {
            EXPECT_EQ(best->GetComponent<engine::Text>()->text, "Best 20");
        }
    }
}

TEST_F(GameFlow, ContinuingAfterTheEndGivesTwentySecondsOnceAndKeepsTheScore) {
    auto& m = Controller();
    m.pointsScored = 7;
    RunOut();
    // Time runs at once, but gameOver clears only after the 0.4 s, so the two are checked
    // separately before and after the wait.
    m.ContinueGameAfterVideoIsWatched();
    EXPECT_EQ(Scale(), 1.0f);
    EXPECT_TRUE(LevelManager::gameOver) << "still over during the 0.4 s";
    After(0.4);
    EXPECT_FALSE(LevelManager::gameOver);
    EXPECT_EQ(m.timer->minutes, 0.0f);
    // The countdown is set to 20 s however far below its end RunOut pushed it. The tolerance of 1
    // s covers what has already ticked away.
    EXPECT_NEAR(m.timer->seconds, 20.0f, 1.0f);
    EXPECT_EQ(m.pointsScored, 7);
    EXPECT_FALSE(m.watchVideoPanelHolder->activeSelf()) << "one continue per game";
    // The spawn sequence that waited when the game ended goes on beside the new one.
    EXPECT_EQ(game->world().scheduler().CountRunning(m, "SpawnBaloon"), 2u);
    game->Seconds(1.2);  // the game-over popup has left
    // The first end had a score of 7, so a stored 30 can only come from the second end.
    m.pointsScored = 30;
    RunOut();
    EXPECT_TRUE(Shown(m.gameOverPopup));
    EXPECT_EQ(prefs->GetInt("ScoreOfTheHighes", 0), 30);
}

TEST_F(GameFlow, TheEndRightAfterAContinueStillShowsItsPopup) {
    auto& m = Controller();
    m.PauseGame();
    m.ContinueGame();
    // The popup takes 0.17 s to leave and 0.1 s has passed, so less than 0.07 s is left in which
    // the game runs while the popup slot is still taken.
    After(0.1);  // running again, the pause popup still leaving
    // Down to its last hundredth: the clock runs out inside the pause popup's departure.
    m.timer->minutes = 0;
    m.timer->seconds = 0;
    // Loading a field asks for a resolver of object references; a plain number holds none, so this
    // one answers null.
    struct NoRefs : engine::RefResolver {
        engine::GameObject* Resolve(const std::string&) const override { return nullptr; }
    };
    engine::Registry::Global()
        .Find("Timer")
        ->field("miliseconds")
        ->load(*m.timer.get(), 1.0, NoRefs());
    game->Frames(2);
    ASSERT_TRUE(LevelManager::gameOver);
    // The slot normally refuses a second popup while one is departing. The end of the game must
    // get through all the same, or time would stay frozen with nothing on screen to leave by.
    EXPECT_TRUE(Shown(m.gameOverPopup));
    EXPECT_FALSE(Shown(m.pausePopup));
}

TEST_F(GameFlow, RestartReloadsTheLevelWithAFreshGameFromPauseAndFromTheEnd) {
    // The second turn plays on in the scene the first restart loaded, so a restart is also tried
    // on a restarted level.
    for (const bool fromTheEnd : {false, true}) {
        auto* before = &Controller();
        // Taken by value before the restart, because `before` must not be read once its scene has
        // been replaced.
        const auto oldGame = before->gameObject().id();
        before->pointsScored = 9;
        if (fromTheEnd) {
            RunOut();
        } else {
            before->PauseGame();
        }
        before->RestartGame();
        After(0.7);
        auto& after = Controller();
        EXPECT_NE(after.gameObject().id(), oldGame) << "a new Level scene";
        EXPECT_EQ(after.pointsScored, 0);
        EXPECT_EQ(after.timer->minutes, 0.0f);
        EXPECT_FALSE(LevelManager::gamePaused || LevelManager::gameOver);
        EXPECT_EQ(Scale(), 1.0f);
        // Unlike a continue, which leaves two spawn sequences running, a restart must end with
        // just the new controller's own.
        EXPECT_EQ(game->world().scheduler().CountRunning(after, "SpawnBaloon"), 1u);
    }
}

TEST_F(GameFlow, HomeGoesToTheMainMenuWithTimeRunning) {
    Controller().PauseGame();
    Controller().HomeButtonPressed();
    game->Frames(1);
    EXPECT_EQ(game->world().scenes().activeSceneName(), "MainScene");
    // The time scale belongs to the world, which outlives the scene, so the pause's 0 would
    // otherwise freeze the menu too.
    EXPECT_EQ(Scale(), 1.0f);
}

TEST_F(GameFlow, ButtonsOnThePopupsReachTheController) {
    // Touch down and touch up are queued for separate frames, so the button sees a press and then
    // a release. Screen y grows downwards, which puts 120 near the top.
    game->world().input().QueueTouchDown(0, {540, 120});  // the pause button at the top
    game->Frames(1);
    game->world().input().QueueTouchUp(0);
    game->Frames(1);
    EXPECT_TRUE(LevelManager::gamePaused);
    // Gives the popup time to open before its button is touched; frames go on although the time
    // scale is 0.
    game->Seconds(1.3);
    auto& play = game->At("Canvas/PopUpPause/Panel/ContinueButton");
    game->TouchObject(play);
    game->Frames(1);
    game->Release();
    game->Frames(1);
    game->Seconds(0.2);
    EXPECT_FALSE(LevelManager::gamePaused);
}

TEST(MenuManagerPopups, APopupSlotHoldsOneAndFreesAfterItsDeparture) {
    testing_support::GameWorld game("Level", 1);
    game.Frames(1);
    auto& menus = *MenuManager::OfScene();
    auto& pause = game.At("Canvas/PopUpPause");
    auto& over = game.At("Canvas/PopUpGameOver");
    menus.ShowPopUpMenu(&over);
    menus.ShowPopUpMenu(&pause);
    EXPECT_TRUE(over.activeSelf());
    EXPECT_FALSE(pause.activeSelf()) << "never a second popup over the first";
    game.Seconds(1.2);
    game.Frames(1);
    EXPECT_TRUE(menus.popupFullyOpened);
    menus.ClosePopUpMenu(&over);
    game.Seconds(1.1);
    EXPECT_TRUE(menus.popupOpened) << "a departing popup still counts as open";
    // 1.1 + 0.15 = 1.25 s after the close began the slot is free, so the departure ends between
    // the two checks.
    game.Seconds(0.15);
    EXPECT_FALSE(menus.popupOpened || menus.popupFullyOpened);
    EXPECT_FALSE(over.activeSelf());

    // Marking the slot as taken for a null popup would block every later one, as nothing would be
    // there to close.
    menus.ShowPopUpMenu(nullptr);
    EXPECT_FALSE(menus.popupOpened) << "a missing popup leaves the slot free";
}

TEST(AppObjects, ASecondGeneralFunctionGoesAndTheFirstServesEveryScene) {
    testing_support::GameWorld game("Level", 1);
    auto* first = game::GeneralFunction::intance.get();
    ASSERT_NE(first, nullptr);
    auto* extra = game.world().CreateObject("Another");
    extra->AddComponent<game::GeneralFunction>();
    // The reference turns empty once the object is gone, so it can be asked after the frame, when
    // `extra` may no longer be read.
    const auto ref = extra->ref();
    game.Frames(1);
    EXPECT_FALSE(ref);
    EXPECT_EQ(game::GeneralFunction::intance.get(), first);
    EXPECT_EQ(game::GlobalVariables::applicationID, "com.velmoran.pufterin");
}

}  // namespace
