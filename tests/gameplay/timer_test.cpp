// The countdown: its label, its colour, its end and AddTime.
#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/prefs/pref_store.hpp"
#include "gameplay/level_manager.hpp"
#include "gameplay/timer.hpp"
#include "testing/game_world.hpp"

namespace {

using game::LevelManager;
using game::Timer;
using testing_support::GameWorld;

// Plays the Level scene frame by frame and checks the countdown by what it shows and sets off. The
// fixture gives each of its tests a new world; the test sets the clock's fields or calls AddTime,
// runs frames at 60 to the second, then reads the label or the timer. Game over is read from the
// static LevelManager::gameOver. The best-score test does without the fixture, because every case
// needs its own world with a preference store attached.
struct Countdown : ::testing::Test {
    GameWorld game{"Level", 1};
    // Members are initialised in order of declaration, so the world must stay above these two
    // references into it.
    Timer& timer = *game.At("Canvas/TopBar/TimerPanel/TimerText").GetComponent<Timer>();
    engine::Text& label = *timer.timer.get();

    std::string Shown() const { return label.text; }
    // The green channel alone tells red from white.
    bool Red() const { return label.color.g == 0.0f; }
    // The label text without its hundredths, e.g. "0:57".
    std::string MinutesAndSeconds() const { return Shown().substr(0, Shown().rfind(':')); }
};

TEST_F(Countdown, AMinuteShowsFiftyNineInItsFirstFrameAndRunsOutSixtySecondsLater) {
    game.Frames(1);
    EXPECT_EQ(MinutesAndSeconds(), "0:59");
    game.Frames(3 * 60 - 1);
    EXPECT_EQ(MinutesAndSeconds(), "0:57") << Shown();
    // That makes 1 + 179 + 3420 = 3600 frames, and the clock ends on frame 3601.
    game.Frames(57 * 60);
    EXPECT_NE(Shown(), "0:00") << "the last frame before the clock reads 60 s";
    EXPECT_FALSE(timer.gameoverCalled);
    game.Frames(1);
    // Compares the whole label: the final text has no hundredths, so MinutesAndSeconds() would cut
    // it down to "0".
    EXPECT_EQ(Shown(), "0:00");
    EXPECT_TRUE(timer.gameoverCalled);
    EXPECT_FALSE(Red()) << "the final 0:00 is white";
}

TEST_F(Countdown, TurnsRedInTheLastFiveSecondsOnly) {
    struct Case {
        float minutes, seconds;
        bool red;
    };
    // Starting from 5 the label reads 0:04 and is red, from 6 it reads 0:05 and is not; 1:03 stays
    // white because a minute is left.
    for (const auto& c :
         {Case{0, 5, true}, Case{0, 6, false}, Case{1, 3, false}, Case{0, 1, true}}) {
        timer.minutes = c.minutes;
        timer.seconds = c.seconds;
        game.Frames(2);  // the first frame takes a whole second off
        EXPECT_EQ(Red(), c.red) << Shown();
    }
}

TEST_F(Countdown, LabelReadsMinutesSecondsAndHundredths) {
    timer.minutes = 1;
    timer.seconds = 6;
    game.Frames(1);
    EXPECT_EQ(MinutesAndSeconds(), "1:05");
    EXPECT_EQ(Shown().size(), 7u) << Shown();
    timer.minutes = 0;
    timer.seconds = 8;
    // Setting the seconds does not restart the hundredths. They fall from 100 by 100/60 a frame,
    // so 31 frames leave 48.33, shown as 48, and 56 frames leave 6.67, shown as 06.
    game.Frames(30);
    EXPECT_EQ(Shown(), "0:08:48");
    game.Frames(25);
    EXPECT_EQ(Shown(), "0:08:06") << "hundredths below ten get a leading zero";
}

TEST_F(Countdown, AddTimeMovesTheClockAndBottomsOutAtZero) {
    struct Case {
        float minutes, seconds, amount;
        float expectMinutes, expectSeconds;
    };
    // 2:59 plus 61 carries two minutes at once (59 + 61 = 120). 1:03 less 5 is expected to give
    // 0:00, not 0:58: no minute is borrowed.
    for (const auto& c : {Case{0, 57, 5, 1, 2}, Case{0, 3, -5, 0, 0}, Case{1, 3, -5, 0, 0},
                          Case{0, 30, 2.5f, 0, 32.5f}, Case{2, 59, 61, 4, 0}}) {
        timer.minutes = c.minutes;
        timer.seconds = c.seconds;
        timer.AddTime(c.amount);
        EXPECT_EQ(timer.minutes, c.expectMinutes)
            << c.minutes << ":" << c.seconds << " + " << c.amount;
        EXPECT_EQ(timer.seconds, c.expectSeconds)
            << c.minutes << ":" << c.seconds << " + " << c.amount;
    }
}

TEST_F(Countdown, TakingTheLastSecondsAwayEndsTheGameWithinASecond) {
    game.Frames(3 * 60);
    timer.AddTime(-100);
    game.Frames(60);
    EXPECT_TRUE(LevelManager::gameOver);
    EXPECT_EQ(game.world().time().timeScale(), 0.0f) << "time stops at game over";
}

TEST_F(Countdown, WhilePausedTheLabelKeepsItsTextAndTheHundredthsGoOnWhereTheyStood) {
    game.Frames(20);
    const std::string before = Shown();
    const float hundredths = timer.milisecondsLeft();
    timer.gamePaused = true;
    game.Frames(100);
    EXPECT_EQ(Shown(), before);
    timer.gamePaused = false;
    game.Frames(1);
    EXPECT_NEAR(timer.milisecondsLeft(), hundredths - 100.0f / 60.0f, 1e-3);
}

TEST(GameOver, StoresTheScoreOnlyWhenItBeatsTheBest) {
    struct Case {
        std::optional<int> stored;
        int score;
        int expected;
    };
    const auto folder =
        std::filesystem::temp_directory_path() / ("pufterin-gameover-" + std::to_string(getpid()));
    for (const auto& c : {Case{120, 120, 120}, Case{120, 121, 121}, Case{std::nullopt, 0, 0},
                          Case{std::nullopt, 7, 7}, Case{50, 3, 50}}) {
        std::filesystem::remove_all(folder);
        engine::PrefStore prefs(folder / "prefs.db");
        if (c.stored) prefs.SetInt("ScoreOfTheHighes", *c.stored);
        GameWorld game("Level", 1);
        game.world().setPrefs(&prefs);
        // Fetched anew for each case, since the static refers to the world just built.
        auto& controller = *LevelManager::levelManager.get();
        controller.pointsScored = c.score;
        controller.timer->AddTime(-60);
        game.Frames(61);
        ASSERT_TRUE(LevelManager::gameOver);
        EXPECT_EQ(prefs.GetInt("ScoreOfTheHighes", 0), c.expected);
        // A first score of 0 must leave no key behind, which GetInt with its default of 0 could
        // not show.
        EXPECT_EQ(prefs.HasKey("ScoreOfTheHighes"), c.stored.has_value() || c.score > 0);
        game.world().setPrefs(nullptr);
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
