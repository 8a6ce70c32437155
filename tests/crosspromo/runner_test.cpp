// The cross-promotion in headless runs of the whole game: the feed and probe addresses from the
// command line reach the app-wide component, and without a feed address nothing is fetched.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "promo_world.hpp"
#include "testing/script_run.hpp"

namespace {

using promo_test::App;
using promo_test::Feed;
using promo_test::Json;
using promo_test::Picture;
using promo_test::StoreLink;

// Runs the whole game inside the test process, against a local server. The cross-promotion's state
// is class-wide and outlives a run, so it is reset both before and after each test; otherwise one
// test's lists and flags would leak into the next.
struct HeadlessRuns : ::testing::Test {
    testing_support::FeedServer server;
    void SetUp() override { promo_test::ResetCrossPromotion(); }
    void TearDown() override { promo_test::ResetCrossPromotion(); }

    // The dump command is appended straight to the script, so a script passed in must end with a
    // newline. Options come by value: choosing the scene here leaves the caller's copy unchanged.
    // The last dump is the one read, which is the appended one.
    Json Statics(const std::string& script, app::Options options) {
        options.scene = "About";
        const auto run = testing_support::RunScript(script + "dump CrossPromotion\n", options);
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        const auto dumps = run.Events("dump");
        if (dumps.empty()) return {};
        return dumps.back()["statics"]["CrossPromotion"];
    }
};

TEST_F(HeadlessRuns, TheCommandLinesFeedIsReadIntoTheClassWideLists) {
    server.Serve("/probe", "");
    // The pictures are served with .png while the feed names them without it. The stored icon
    // address checked below ends in .png, so the suffix is added on reading.
    server.Serve("/i/a.png", testing_support::MakePng(4, 4));
    server.Serve("/p/start.png", testing_support::MakePng(4, 4));
    server.Serve("/p/exit.png", testing_support::MakePng(4, 4));
    server.Serve("/feed.xml",
                 Feed(App("Alpha", StoreLink("com.velmoran.alpha"), server.Url("/i/a")) +
                      Picture("appStart", StoreLink("com.velmoran.s"), server.Url("/p/start")) +
                      Picture("appExit", StoreLink("com.velmoran.e"), server.Url("/p/exit"))));
    app::Options options;
    options.feedUrl = server.Url("/feed.xml");
    options.probeUrl = server.Url("/probe");
    const auto statics = Statics("seconds 2\n", options);
    EXPECT_EQ(statics["internetOn"], true);
    EXPECT_EQ(statics["hasData"], true);
    EXPECT_EQ(statics["hasDataInterstitial"], true);
    ASSERT_EQ(statics["ListGamesOfferWall"].size(), 1u);
    EXPECT_EQ(statics["ListGamesOfferWall"][0]["appName"], "Alpha");
    EXPECT_EQ(statics["ListGamesOfferWall"][0]["appIcon"], server.Url("/i/a.png"));
    // The start and exit pictures share one list, hence two entries from two differently named
    // elements, while the app went to the offer wall's list alone.
    EXPECT_EQ(statics["ListGamesInterstitial"].size(), 2u);
    EXPECT_EQ(server.Hits("/probe"), 1);
}

TEST_F(HeadlessRuns, TheStartPictureWaitsUntilNoDialogAndNoDailyRewardIsUp) {
    server.Serve("/probe", "");
    server.Serve("/p/start.png", testing_support::MakePng(4, 4));
    server.Serve("/p/exit.png", testing_support::MakePng(4, 4));
    server.Serve("/feed.xml",
                 Feed(Picture("appStart", StoreLink("com.velmoran.s"), server.Url("/p/start")) +
                      Picture("appExit", StoreLink("com.velmoran.e"), server.Url("/p/exit"))));
    // The process id keeps test processes running side by side from sharing a preferences file.
    const auto folder = std::filesystem::temp_directory_path() /
                        ("pufterin-start-picture-" + std::to_string(getpid()));
    struct Case {
        const char* what;
        bool nextDay;  // the daily reward arrives with the menu
        const char* putUp;
        const char* takeDown;
    };
    // The daily reward needs no command to put it up, since the menu brings it; the dialog is
    // shown by the script. Both are taken down by a call, so the same sequence serves either case.
    for (const auto& c :
         {Case{"the daily reward", true, "", "call DailyReward DailyRewards.Collect\n"},
          Case{"a dialog", false, "call Dialogs DialogController.ShowDialog 0\n",
               "call Dialogs DialogController.CloseCurrentDialog\n"}}) {
        // The class-wide state and the stored preferences must both go, or the second case would
        // start with what the first one left behind.
        promo_test::ResetCrossPromotion();
        std::filesystem::remove_all(folder);
        app::Options options;
        options.prefs = folder / "prefs.db";
        options.now = "2024-03-04T21:05:07";
        options.scene = "MainScene";
        // An earlier run that left the app on the day before.
        ASSERT_EQ(testing_support::RunScript("app-pause\nframes 1\n", options).exitCode, 0);
        // Only the reward's case moves the clock, from the evening to the next morning. The
        // dialog's case keeps the earlier run's time, so no reward can stand in the picture's way
        // there. The feed address is set after the earlier run, which therefore fetches nothing.
        if (c.nextDay) options.now = "2024-03-05T08:00:00";
        options.feedUrl = server.Url("/feed.xml");
        options.probeUrl = server.Url("/probe");
        const std::string popup = "dump Canvas/PopUps/PopUpInterstitial\n";
        // Three seconds pass before each dump, leaving time for the feed and its pictures to
        // arrive. A picture still hidden in the first dump is then held back by what is up, not by
        // a slow answer.
        const auto run =
            testing_support::RunScript(std::string("frames 1\n") + c.putUp + "seconds 3\n" + popup +
                                           c.takeDown + "seconds 3\n" + popup,
                                       options);
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        const auto dumps = run.Events("dump");
        ASSERT_EQ(dumps.size(), 2u);
        EXPECT_FALSE(dumps[0]["objects"][0]["active"]) << c.what << " is up: the picture waits";
        EXPECT_TRUE(dumps[1]["objects"][0]["active"]) << "once " << c.what << " has gone";
    }
    std::filesystem::remove_all(folder);
}

TEST_F(HeadlessRuns, WithoutAFeedAddressNoRequestLeavesAndBothSequencesEndInTheFirstFrame) {
    // The probe is served and its address given, so zero hits means that no request was sent, not
    // that one had nowhere to go.
    server.Serve("/probe", "");
    app::Options options;
    options.probeUrl = server.Url("/probe");
    const auto statics = Statics("frames 1\n", options);
    // These flags say that a sequence has ended, not that it found anything: both are true here
    // while hasData stays false.
    EXPECT_EQ(statics["offerwallInitialized"], true);
    EXPECT_EQ(statics["interstitialInitialized"], true);
    EXPECT_EQ(statics["hasData"], false);
    EXPECT_EQ(server.Hits("/probe"), 0);
}

}  // namespace
