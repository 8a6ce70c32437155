// The preference and clock helpers: doubles in the device's number format, the clock value,
// throttled actions, markers, links and scene loading by build index.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "engine/scene/scene_manager.hpp"
#include "services/cutils.hpp"
#include "services/framework.hpp"
#include "services_world.hpp"

namespace {

using game::CUtils;
using services_test::ServicesWorld;

// Tests the helpers that keep doubles, flags and action times in the preference store, open links
// and load scenes. The fixtures hold a services world whose clock, store, number format, log and
// link opener the tests control, so a typical test sets the clock, calls a helper and then reads
// the store or the log. A wait is the clock's local reading minus a time stored as text; that is
// why the number format, a changed time zone and a clock set back matter to it.
struct Prefs : ::testing::Test {
    ServicesWorld game{"de_DE.UTF-8"};
    std::string Stored(const std::string& key) { return game.prefs().GetString(key, "<none>"); }
};

TEST_F(Prefs, DoublesRoundTripExactlyUnderACommaCulture) {
    game.clock.SetLocal("2024-03-04T21:05:07.1234567");
    // Near 1.7e9 neighbouring doubles lie about 2.4e-7 apart, so this value uses the full
    // precision, and a text with too few digits would read back as another number.
    const double clockValue = CUtils::GetCurrentTime();
    struct Case {
        double value;
        const char* text;  // as stored; null when only the round trip matters
    };
    // 0.1 is stored in its short form, while one third needs 17 digits to read back as the same
    // double. No value in the list is 5, so the default given for an unreadable text cannot pass
    // as a result.
    for (const auto& c :
         {Case{0.1, "0,1"}, Case{clockValue, nullptr}, Case{1.0 / 3.0, "0,33333333333333331"},
          Case{-2.5, "-2,5"}, Case{1e-7, "1E-07"}, Case{1e21, "1E+21"}, Case{0, "0"}}) {
        CUtils::SetDouble("value", c.value);
        EXPECT_EQ(CUtils::GetDouble("value", 5), c.value) << Stored("value");
        if (c.text) {
            EXPECT_EQ(Stored("value"), c.text);
        }
        EXPECT_EQ(Stored("value").find('.'), std::string::npos) << Stored("value");
    }
    game.ReopenPrefs();
    EXPECT_EQ(CUtils::GetDouble("value"), 0.0);
    CUtils::SetDouble("value", clockValue);
    game.ReopenPrefs();
    EXPECT_EQ(CUtils::GetDouble("value"), clockValue) << "the text survives the store";
}

TEST_F(Prefs, MissingEmptyAndForeignTexts) {
    EXPECT_EQ(CUtils::GetDouble("missing", 5), 5);
    game.prefs().SetString("empty", "");
    EXPECT_EQ(CUtils::GetDouble("empty", 5), 0) << "an empty text is 0, not the default";
    EXPECT_TRUE(game.log.empty());

    // Written with a decimal point (another culture) or damaged: missing, with one line each.
    for (const char* text : {"0.1", "1.234,5", "12abc", "--1"}) {
        // In the German format the point is no decimal sign, and "1.234,5" shows that it is not
        // accepted as a thousands mark either. The log is cleared after the write so that the one
        // line belongs to the read.
        game.prefs().SetString("foreign", text);
        game.log.clear();
        EXPECT_EQ(CUtils::GetDouble("foreign", 5), 5) << text;
        EXPECT_EQ(game.log.size(), 1u) << text;
        EXPECT_EQ(Stored("foreign"), text) << "the stored text is left as it is";
    }
    game.prefs().SetInt("anInt", 7);
    EXPECT_EQ(CUtils::GetDouble("anInt", 5), 5);
}

TEST_F(Prefs, BooleansAreOneOrZero) {
    CUtils::SetBool("flag", true);
    EXPECT_EQ(game.prefs().GetInt("flag", -1), 1);
    EXPECT_TRUE(CUtils::GetBool("flag", false));
    game.prefs().SetInt("flag", 2);
    EXPECT_FALSE(CUtils::GetBool("flag", true)) << "anything but 1 is false";
    EXPECT_TRUE(CUtils::GetBool("missing", true));
    EXPECT_FALSE(CUtils::GetBool("missing", false));
}

TEST_F(Prefs, GetRandomDrawsFromTheArray) {
    EXPECT_EQ(CUtils::GetRandom(std::vector<int>{42}), 42);
    EXPECT_EQ(CUtils::GetRandom(std::vector<std::string>{}), "");
    EXPECT_EQ(game.LogCount("empty"), 1u);
    std::set<int> seen;
    for (int i = 0; i < 200; ++i)
        seen.insert(CUtils::GetRandom(std::vector<int>{1, 2, 3}));
    // With 200 draws the chance that one of three equally likely values never turns up is about 10
    // to the power -35.
    EXPECT_EQ(seen, (std::set<int>{1, 2, 3}));
}

TEST(Clock, IsTheLocalCalendarReadingSince1970) {
    ServicesWorld game;
    game.clock.offsetSeconds = 2 * 3600;  // the zone does not enter: the local reading counts
    game.clock.SetLocal("1970-01-02T00:00:00");
    // One day is 24 x 3600 = 86400 s. If the two-hour offset were taken off, the value would be
    // 79200.
    EXPECT_EQ(CUtils::GetCurrentTime(), 86400);
    EXPECT_EQ(CUtils::GetCurrentTimeInDays(), 1);
    EXPECT_EQ(CUtils::GetCurrentTimeInMills(), 86400000);
    game.clock.SetLocal("2024-03-04T21:05:07.5");
    EXPECT_EQ(CUtils::GetCurrentTime(), 1709586307.5);
}

struct Actions : ::testing::Test {
    ServicesWorld game;
    void SetUp() override { game.clock.SetLocal("2024-03-04T12:00:00"); }
};

TEST_F(Actions, WithoutAvailableFirstTimeTheFirstQueryStartsTheWait) {
    // With false, a query that finds no record stores the present time and answers no, so asking
    // is itself what starts the wait.
    EXPECT_FALSE(CUtils::IsActionAvailable("show_ads", 60, false));
    EXPECT_EQ(CUtils::GetActionTime("show_ads"), CUtils::GetCurrentTime()) << "recorded now";
    game.clock.Advance(59.9);
    EXPECT_FALSE(CUtils::IsActionAvailable("show_ads", 60, false)) << "59.9 s count as 59";
    game.clock.Advance(0.1);
    EXPECT_TRUE(CUtils::IsActionAvailable("show_ads", 60, false));
    game.clock.Advance(3600);
    EXPECT_TRUE(CUtils::IsActionAvailable("show_ads", 60, false)) << "until recorded again";
    CUtils::SetActionTime("show_ads");
    EXPECT_FALSE(CUtils::IsActionAvailable("show_ads", 60, false));
}

TEST_F(Actions, WithAvailableFirstTimeANeverRecordedActionIsAvailableAndNothingIsWritten) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(CUtils::IsActionAvailable("rate", 60, true));
        game.clock.Advance(1);
    }
    // Unlike the query with false, this one leaves the store untouched, so asking again later
    // finds the action available as before.
    EXPECT_TRUE(game.prefs().Values().empty());
    EXPECT_EQ(CUtils::GetActionDeltaTime("rate"), 0) << "never recorded";
}

TEST_F(Actions, AClockSetBackKeepsTheActionWaitingUntilItPassesTheRecordedTimeAgain) {
    CUtils::SetActionTime("gift");
    game.clock.Advance(-3600);
    EXPECT_FALSE(CUtils::IsActionAvailable("gift", 60, false));
    EXPECT_EQ(CUtils::GetActionDeltaTime("gift"), -3600);
    // The clock stands at 11:00 and the record at 12:00. Advancing 3600 + 59 s brings it to
    // 12:00:59, one second short; the next second completes the 60.
    game.clock.Advance(3600 + 59);
    EXPECT_FALSE(CUtils::IsActionAvailable("gift", 60, false));
    game.clock.Advance(1);
    EXPECT_TRUE(CUtils::IsActionAvailable("gift", 60, false));
}

TEST_F(Actions, ATimeZoneChangeMovesRunningWaitsByTheChangeOfTheOffset) {
    struct Case {
        std::int64_t newOffsetHours;
        double realMinutes;  // until the hour-long wait is over
    };
    for (const auto& c : {Case{+1, 0}, Case{-1, 120}}) {
        game.clock.offsetSeconds = 0;
        game.clock.SetLocal("2024-03-04T12:00:00");
        CUtils::SetActionTime("gift");
        game.clock.offsetSeconds = c.newOffsetHours * 3600;
        // At +1 h the local reading jumps ahead by 3600 s and the wait is over at once, so
        // Advance(-1) steps back to 3599 to show the edge. At -1 h the difference starts at -3600,
        // so 7199 s give 3599, and 7200 s, which is 120 minutes, give 3600.
        game.clock.Advance(c.realMinutes * 60 - 1);
        EXPECT_FALSE(CUtils::IsActionAvailable("gift", 3600, false)) << c.newOffsetHours;
        game.clock.Advance(1);
        EXPECT_TRUE(CUtils::IsActionAvailable("gift", 3600, false)) << c.newOffsetHours;
    }
}

TEST_F(Actions, ADamagedOrForeignRecordCountsAsNeverRecorded) {
    game.prefs().SetString("gift_time", "1709553600.5");  // a decimal point: another culture
    game.culture = services_test::Culture("de_DE");
    EXPECT_TRUE(CUtils::IsActionAvailable("gift", 60, true));
    EXPECT_EQ(game.prefs().GetString("gift_time"), "1709553600.5") << "nothing written";
    // The order of the two queries matters: the first, with true, leaves the unreadable text
    // alone, while this one replaces it with the present time.
    EXPECT_FALSE(CUtils::IsActionAvailable("gift", 60, false)) << "the wait starts afresh";
    EXPECT_EQ(CUtils::GetActionTime("gift"), CUtils::GetCurrentTime());
}

TEST_F(Actions, ARecordFarInThePastOrFutureNeverWrapsRound) {
    CUtils::SetActionTime("gift", -1e300);
    EXPECT_TRUE(CUtils::IsActionAvailable("gift", std::numeric_limits<std::int32_t>::max(), false));
    CUtils::SetActionTime("gift", 1e300);
    // The period is one above the 32-bit minimum. A difference held at that minimum would still be
    // too small and the answer stays no, while a difference that wrapped round to a large number
    // would pass.
    EXPECT_FALSE(
        CUtils::IsActionAvailable("gift", std::numeric_limits<std::int32_t>::min() + 1, false));
}

struct Links : ::testing::Test {
    ServicesWorld game;
    game::GameConfig* config = nullptr;
    void SetUp() override {
        game.Load(nlohmann::json::parse(R"({"objects": [{"name": "Config", "components": [
            {"type": "GameConfig", "androidPackageID": "com.velmoran.pufterin"}]}]})"));
        // A plain pointer into the loaded scene, valid as long as the object lives in `game`. A
        // test changes the store address through it.
        config = game::GameConfig::instance.get();
    }
};

TEST_F(Links, StoreAndSocialPagesOpenThroughTheDeviceWithTheirIdentifierEscaped) {
    CUtils::OpenStore();
    CUtils::OpenStore("com.other.game");
    CUtils::OpenStore("x&hl=de#y");
    CUtils::LikeFacebookPage("pufterin/../../settings?x");
    EXPECT_EQ(game.opener.opened,
              (std::vector<std::string>{
                  "https://play.google.com/store/apps/details?id=com.velmoran.pufterin",
                  "https://play.google.com/store/apps/details?id=com.other.game",
                  "https://play.google.com/store/apps/details?id=x%26hl%3Dde%23y",
                  "https://www.facebook.com/pufterin%2F..%2F..%2Fsettings%3Fx"}));
    // Opening the page also set its liked marker, for this exact identifier: plain "pufterin"
    // stays unliked.
    EXPECT_TRUE(CUtils::IsLikedFbPage("pufterin/../../settings?x"));
    EXPECT_FALSE(CUtils::IsLikedFbPage("pufterin"));
}

TEST_F(Links, OnlyWebAndStoreAddressesReachTheDevice) {
    struct Case {
        const char* address;
        bool opened;
    };
    for (const auto& c :
         {Case{"https://example.org/apps", true}, Case{"market://details", true},
          Case{"javascript:alert(1)//", false}, Case{"file:///etc/passwd", false},
          Case{"http://example.org/apps", false}, Case{"https://", false},
          Case{"https://example.org/a b", false}, Case{"https://example.org/\n--x", false}}) {
        game.opener.opened.clear();
        // The address from the configuration is checked as well, not just the identifier. Among
        // these cases https and market pass, while http, javascript and file, a missing host, a
        // space or a line break open nothing.
        config->storeAppDetailsUrl = c.address;
        CUtils::OpenStore("id");
        EXPECT_EQ(game.opener.opened.size(), c.opened ? 1u : 0u) << c.address;
    }
}

TEST_F(Links, MarkersAreStoredAsOne) {
    EXPECT_FALSE(CUtils::IsGameRated());
    CUtils::SetRateGame();
    EXPECT_EQ(game.prefs().GetInt("rate_game"), 1);
    EXPECT_TRUE(CUtils::IsGameRated());
    CUtils::SetLikeFbPage("42");
    EXPECT_EQ(game.prefs().GetInt("like_page_42"), 1);
}

TEST(AdvertisingThrottle, AsksWithTheConfiguredPeriodAndRecordsNothing) {
    ServicesWorld game;
    CUtils::ShowInterstitialAd();  // no GameConfig: a line in the log, no crash
    EXPECT_EQ(game.LogCount("no GameConfig"), 1u);
    game.Load(nlohmann::json::parse(R"({"objects": [{"name": "Config", "components": [
        {"type": "GameConfig", "adPeriod": 90}]}]})"));
    CUtils::ShowInterstitialAd();
    // Had the throttle asked like a query with false, a time would now be in the store. That it is
    // empty shows that the call starts no wait.
    EXPECT_TRUE(game.prefs().Values().empty());
}

TEST(SceneByIndex, LoadsAtTheEndOfTheFrameUnlessTheFaderIsAsked) {
    ServicesWorld game;
    const auto fixtures = ServicesWorld::FixturesDir();
    game.world().scenes().SetBuildList({{"First", fixtures / "first_scene.json"},
                                        {"Second", fixtures / "second_scene.json"},
                                        {"Third", fixtures / "second_scene.json"}},
                                       PUFTERIN_DATA_DIR);
    game.world().scenes().LoadSceneNow(0);
    // With true the change is left to the fader, and after a whole frame scene 0 is still active.
    CUtils::LoadScene(2, true);
    game.Frames(1);
    EXPECT_EQ(game.world().scenes().activeSceneIndex(), 0);
    CUtils::LoadScene(2, false);
    EXPECT_EQ(game.world().scenes().activeSceneIndex(), 0) << "not inside the call";
    game.Frames(1);
    EXPECT_EQ(game.world().scenes().activeSceneIndex(), 2);
    CUtils::ReloadScene(true);
    CUtils::LoadScene(7, false);  // not in the build list: logged, the frame goes on
    game.Frames(1);
    EXPECT_EQ(game.LogCount("Can't load scene: "), 1u);
    // A reload keeps the index at 2, so the index cannot show that it happened; a new object id
    // can.
    const auto before = game.At("GameController").id();
    CUtils::ReloadScene(false);
    game.Frames(1);
    EXPECT_EQ(game.world().scenes().activeSceneIndex(), 2);
    EXPECT_NE(game.At("GameController").id(), before) << "a fresh copy of the scene";
}

}  // namespace
