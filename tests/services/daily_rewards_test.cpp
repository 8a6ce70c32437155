// The daily reward popup (which day of the cycle, the count-up, the time it remembers) and the
// currency balance.
#include <gtest/gtest.h>

#include <limits>

#include "engine/anim/animator.hpp"
#include "services/daily_rewards.hpp"
#include "services_world.hpp"

namespace {

using game::CurrencyController;
using game::DailyRewards;
using services_test::ServicesWorld;

// Starts the main menu's reward popup from a stored quit time, a stored day and a clock reading,
// then checks which day it offers, how the amount counts up and when the time is stored again.
// Popup does the setup in its constructor; what follows is driven by frames, since the counter
// runs as a coroutine and a pause is queued. Results are read from animators, images, the counter
// text and the store. The last test covers the currency balance and the listeners that hear of its
// changes.
constexpr const char* kCounter =
    "DailyReward/AnimationHolder/Body/CoinsHolder/AnimationHolder/Text";

// The main menu's popup after the app was left at `left` and comes back at `back` (ISO times).
struct Popup {
    // `left` is an ISO time written in the device's culture, or (with `asWritten`) the stored
    // text itself.
    explicit Popup(const char* left, const char* back, int levelReward,
                   const std::string& locale = "C", bool asWritten = false)
        : game(locale) {
        if (left) {
            game.prefs().SetString(
                "VremeQuit", asWritten ? std::string(left)
                                       : engine::FormatDateTime(
                                             game.culture, *engine::LocalDateTime::ParseIso(left)));
        }
        // A negative value leaves the key unset, as on a first start, while 0 is stored like a
        // real day.
        if (levelReward >= 0) game.prefs().SetInt("LevelReward", levelReward);
        game.clock.SetLocal(back);
        writes = 0;
        // Attached after the values above are stored and before the scene loads, so `writes`
        // counts what the popup does itself. The callback holds `this`, so a Popup must stay where
        // it was built.
        game.prefs().SetOnChange([this](const std::string&, const auto&) { ++writes; });
        // The popup decides on its day while the scene loads, so the store and the clock must be
        // ready before this line.
        game.LoadFixture("menu_scene.json");
        rewards = game.At("DailyReward").GetComponent<DailyRewards>();
    }
    std::string State(const std::string& path) {
        return game.At(path).GetComponent<engine::Animator>()->state;
    }
    bool Arrived() { return State("DailyReward") == "DailyRewardArrival"; }
    bool Marked(int day) {
        const auto color =
            game.At("DailyReward/AnimationHolder/Body/Day" + std::to_string(day) + "/Image")
                .GetComponent<engine::Image>()
                ->color;
        return color == engine::Color{255, 255, 255, 1};
    }
    std::string Counter() { return game.At(kCounter).GetComponent<engine::Text>()->text; }

    ServicesWorld game;
    DailyRewards* rewards = nullptr;
    int writes = 0;
};

TEST(DailyReward, TheDayFollowsTheCalendar) {
    struct Case {
        const char* left;
        const char* back;
        int stored;
        int day;  // 0: no popup
    };
    // The following calendar day moves the stored day on by one, 6 goes round to 1, and a missed
    // day gives 1. This is no count of elapsed days: 31 January to 1 March gives 3 + 1 = 4, and
    // going from 3 March 2025 back to 4 March 2024 still gives 2 + 1 = 3.
    for (const auto& c : {
             Case{"2024-03-03T18:00:00", "2024-03-04T09:00:00", 2, 3},  // next day
             Case{"2024-03-03T08:00:00", "2024-03-03T22:00:00", 2, 0},  // same day
             Case{"2024-03-03T18:00:00", "2024-03-05T09:00:00", 2, 1},  // a day missed
             Case{"2024-04-30T18:00:00", "2024-05-01T09:00:00", 4, 5},  // a 30-day month ends
             Case{"2024-04-29T18:00:00", "2024-05-01T09:00:00", 4, 1},
             Case{"2023-02-28T18:00:00", "2023-03-01T09:00:00", 1, 2},
             Case{"2024-02-28T18:00:00", "2024-03-01T09:00:00", 1, 2},  // even past the 29th
             Case{"2024-01-31T18:00:00", "2024-03-01T09:00:00", 3, 4},  // months apart
             Case{"2023-12-31T18:00:00", "2024-01-01T09:00:00", 5, 6},  // the year ends
             Case{"2023-12-31T18:00:00", "2024-01-02T09:00:00", 5, 1},
             Case{"2024-03-03T18:00:00", "2024-03-04T09:00:00", 6, 1},  // after day 6
             Case{"2024-03-05T18:00:00", "2024-03-03T09:00:00", 2, 0},  // clock set back
             Case{"2025-03-03T18:00:00", "2024-03-04T09:00:00", 2, 3},  // a year back
         }) {
        SCOPED_TRACE(std::string(c.left) + " -> " + c.back);
        Popup popup(c.left, c.back, c.stored);
        EXPECT_EQ(popup.Arrived(), c.day != 0);
        EXPECT_EQ(DailyRewards::LevelReward, c.day ? c.day : c.stored);
        EXPECT_EQ(popup.game.prefs().GetInt("LevelReward"), c.day ? c.day : c.stored);
        for (int day = 1; day <= 6; ++day) {
            EXPECT_EQ(popup.Marked(day), day == c.day) << day;
            EXPECT_EQ(popup.State("Day" + std::to_string(day)),
                      day == c.day ? "DailyRewardDay" : "Idle");
        }
        if (c.day == 0) {
            EXPECT_EQ(popup.writes, 0) << "nothing is stored";
        }
    }
}

TEST(DailyReward, TheFirstStartShowsNoPopup) {
    Popup popup(nullptr, "2024-03-04T09:00:00", -1);
    EXPECT_FALSE(popup.Arrived());
    // Nothing was stored beforehand and a missing key would read as -1, so the 0 was written by
    // the popup.
    EXPECT_EQ(popup.game.prefs().GetInt("LevelReward", -1), 0);
    EXPECT_EQ(popup.Counter(), "0");
}

TEST(DailyReward, ATimeThatDoesNotReadCountsAsAFirstStart) {
    // Written under another culture (the device's language changed), or damaged.
    for (const char* left : {"3/3/2024 6:00:00 PM", "03.03.2024", "yesterday"}) {
        Popup popup(left, "2024-03-04T09:00:00", 3, "de_DE", true);
        EXPECT_FALSE(popup.Arrived()) << left;
        EXPECT_EQ(popup.game.LogCount("VremeQuit"), 1u) << left;
        // The stored day was 3; a time that cannot be read drops it back to 0.
        EXPECT_EQ(popup.game.prefs().GetInt("LevelReward", -1), 0) << left;
    }
}

TEST(DailyReward, CollectingCountsTheDaysRewardUpInTenSteps) {
    Popup popup("2024-03-03T18:00:00", "2024-03-04T09:00:00", 2, "de_DE.UTF-8");
    popup.game.Frames(1);
    popup.rewards->Collect();
    popup.rewards->Collect();  // the second press does nothing
    // Collect shows the first tenth at once, so the list starts with 30: day 3 is worth 300, in
    // ten steps of 30. A second count started by the second press would disturb this series.
    std::vector<std::string> shown{popup.Counter()};
    const std::string left = popup.game.prefs().GetString("VremeQuit");
    // The bound of 120 rounds ends the loop if the popup never departs.
    for (int i = 0; i < 120 && popup.State("DailyReward") != "DailyRewardDeparting"; ++i) {
        if (popup.Counter() != shown.back()) shown.push_back(popup.Counter());
        // The time must not be stored before the count is complete, so once it has changed the
        // text must already read 300.
        if (popup.game.prefs().GetString("VremeQuit") != left) {
            EXPECT_EQ(popup.Counter(), "300") << "stored once the count is done";
        }
        popup.game.Seconds(popup.game.dt);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"30", "60", "90", "120", "150", "180", "210", "240",
                                               "270", "300"}));
    EXPECT_EQ(popup.State("DailyReward"), "DailyRewardDeparting");
    EXPECT_EQ(popup.game.prefs().GetString("VremeQuit"), "04.03.2024 09:00:00");
    EXPECT_EQ(popup.rewards->timeQuitString, "04.03.2024 09:00:00");
}

TEST(DailyReward, TheSixthDayIsOnlyMarkedAsTaken) {
    Popup popup("2024-03-03T18:00:00", "2024-03-04T09:00:00", 5);
    ASSERT_EQ(DailyRewards::LevelReward, 6);
    // Nothing is counted on day 6: Collect sets the flag, the text stays at 0 and the popup stays
    // open until HideAfterSixtDay is called.
    popup.rewards->Collect();
    EXPECT_TRUE(popup.rewards->rewardCompleted);
    popup.game.Seconds(2);
    EXPECT_EQ(popup.Counter(), "0");
    EXPECT_EQ(popup.State("DailyReward"), "DailyRewardArrival");
    popup.rewards->HideAfterSixtDay();
    EXPECT_EQ(popup.State("DailyReward"), "DailyRewardDeparting");
}

TEST(DailyReward, AnAmountThatIsNoMultipleOfTenStillEndsOnItsTotal) {
    Popup popup("2024-03-03T18:00:00", "2024-03-04T09:00:00", 0);
    // In ten equal whole steps 105 would leave a remainder of 5 and 7 would give steps of 0, while
    // -40 counts downwards. The end of the count therefore has to land on the total itself.
    for (const int amount : {105, 7, -40}) {
        popup.game.At(kCounter).GetComponent<engine::Text>()->text = "0";
        popup.rewards->StartCoroutine("moneyCounter", popup.rewards->moneyCounter(amount));
        popup.game.Seconds(2);
        EXPECT_EQ(popup.Counter(), std::to_string(amount));
        EXPECT_EQ(popup.State("DailyReward"), "DailyRewardDeparting");
    }
}

TEST(DailyReward, LeavingTheAppRemembersTheTimeInTheDevicesCulture) {
    Popup popup("2024-03-03T18:00:00", "2024-03-03T21:05:07", 2, "en_US");
    // The pause is queued, so a frame has to run before the store is read. False is the return to
    // the app, true is leaving it.
    popup.game.world().QueueAppPause(false);
    popup.game.Frames(1);
    EXPECT_EQ(popup.game.prefs().GetString("VremeQuit"), "3/3/2024 6:00:00 PM") << "not on return";
    popup.game.world().QueueAppPause(true);
    popup.game.Frames(1);
    EXPECT_EQ(popup.game.prefs().GetString("VremeQuit"), "3/3/2024 9:05:07 PM");

    popup.game.clock.SetLocal("2024-03-03T23:00:00");
    popup.game.world().Destroy(&popup.game.At("DailyReward"));
    popup.game.Frames(1);
    EXPECT_EQ(popup.game.prefs().GetString("VremeQuit"), "3/3/2024 9:05:07 PM")
        << "a scene change is no quit";
    Popup quitting("2024-03-03T18:00:00", "2024-03-03T23:30:00", 2, "en_US");
    // Asked for before Destroy: the same destruction stored nothing above, and here the requested
    // quit makes it store the time.
    quitting.game.world().RequestQuit();
    quitting.game.world().Destroy(&quitting.game.At("DailyReward"));
    quitting.game.Frames(1);
    EXPECT_EQ(quitting.game.prefs().GetString("VremeQuit"), "3/3/2024 11:30:00 PM");
}

TEST(Currency, TheBalanceNeverGoesBelowZero) {
    ServicesWorld game;
    EXPECT_EQ(CurrencyController::GetBalance(), 10) << "a fresh store";
    std::vector<std::string> heard;
    game.Load(nlohmann::json::parse(R"({"objects": [{"name": "Wallet"}]})"));
    // The component serves as the owner of the two listeners; destroying it later has to silence
    // both.
    auto* listener = game.At("Wallet").AddComponent<engine::RectTransform>();
    CurrencyController::onBalanceChanged.AddListener(*listener,
                                                     [&] { heard.push_back("changed"); });
    CurrencyController::onBallanceIncreased.AddListener(
        *listener, [&](int amount) { heard.push_back("+" + std::to_string(amount)); });

    CurrencyController::SetBalance(3);
    EXPECT_FALSE(CurrencyController::DebitBalance(5));
    EXPECT_EQ(CurrencyController::GetBalance(), 3);
    // Neither SetBalance nor a refused debit raises an event; 5 is more than the 3 there, so the
    // balance stays.
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(CurrencyController::DebitBalance(3));
    EXPECT_EQ(CurrencyController::GetBalance(), 0);
    CurrencyController::CreditBalance(25);
    EXPECT_EQ(CurrencyController::GetBalance(), 25);
    // The debit of 3 raises "changed"; the credit raises "changed" first and then the amount
    // added.
    EXPECT_EQ(heard, (std::vector<std::string>{"changed", "changed", "+25"}));

    // 25 plus the largest int would overflow, so the balance is held at the maximum. The debit of
    // -5 below meets the same limit.
    CurrencyController::CreditBalance(std::numeric_limits<int>::max());
    EXPECT_EQ(CurrencyController::GetBalance(), std::numeric_limits<int>::max()) << "no wrap";
    EXPECT_TRUE(CurrencyController::DebitBalance(-5)) << "a negative debit adds";
    EXPECT_EQ(CurrencyController::GetBalance(), std::numeric_limits<int>::max());

    game.world().Destroy(listener);
    game.Frames(1);
    heard.clear();
    CurrencyController::CreditBalance(1);
    EXPECT_TRUE(heard.empty()) << "a listener goes with its component";
}

}  // namespace
