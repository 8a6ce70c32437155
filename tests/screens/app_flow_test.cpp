// The app around the game, over several starts with one preference file: the start-up scenes,
// the rate prompt, the resolution rule and the back key.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>

#include "engine/scene/scene_manager.hpp"
#include "engine/ui/ui.hpp"
#include "screens/startup.hpp"
#include "testing/game_world.hpp"
#include "testing/script_run.hpp"

namespace {

using Json = nlohmann::json;
using testing_support::RunResult;
using testing_support::RunScript;

// Runs the app from text scripts and judges it by the events a run records: scene loads,
// preference values, object dumps, opened addresses, log lines and quits. The launches within one
// start-up test share a preference file, so what one start writes the next one reads; the folder
// is removed before and after a test, which keeps tests apart. The back key tests enter a named
// scene directly instead of going through the intro. The resolution rule is the exception: it is
// called on a loader in a bare game world, without a script.
struct AppStarts : ::testing::Test {
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("pufterin-starts-" + std::to_string(getpid()));
    void SetUp() override { std::filesystem::remove_all(folder); }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // A start of the app from its first scene, with the shared preference file.
    RunResult Launch(const std::string& script) {
        app::Options options;
        options.prefs = folder / "prefs.db";
        options.scene = "Intro";
        return RunScript(script, options);
    }
    // Takes the last snapshot of the run, so the script needs at least one `prefs` command: back()
    // on an empty list is undefined.
    static Json Prefs(const RunResult& run) { return run.Events("prefs").back()["values"]; }
    // Finds the first dump whose top object has this name and returns its active flag. A run with
    // no such dump also gives false, so the script has to dump the object for a false to mean
    // hidden.
    static bool Shown(const RunResult& run, const std::string& name) {
        for (const auto& d : run.Events("dump")) {
            if (d["objects"][0]["name"] == name) return d["objects"][0]["active"];
        }
        return false;
    }
};

// Eight seconds leave a margin, as the first start must be in the menu before 7 s. The two
// commands after the wait supply what Prefs and Shown read.
constexpr const char* kToTheMenu = "seconds 8\nprefs\ndump Canvas/PopUps/PopUpRate\n";

TEST_F(AppStarts, TheFirstStartCountsItselfAndReachesTheMenuAfterBothBars) {
    const auto run = Launch(kToTheMenu);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const auto loads = run.Events("scene-loaded");
    ASSERT_EQ(loads.size(), 3u);
    EXPECT_EQ(loads[1]["name"], "Splash");
    EXPECT_LT(loads[1]["time"].get<double>(), 1.0)
        << "0.2 s, the splash read in a few frames, then the bar hurries to its end";
    EXPECT_EQ(loads[2]["name"], "MainScene");
    // Measured from the load of the splash, so the time spent in the intro does not enter. The
    // difference may lie between 5.10 and 5.40 s.
    EXPECT_NEAR(loads[2]["time"].get<double>() - loads[1]["time"].get<double>(), 5.25, 0.15)
        << "the splash keeps its timed phases";
    EXPECT_LT(loads[2]["time"].get<double>(), 7.0);
    EXPECT_EQ(Prefs(run)["appStartedNumber"], 1);
    EXPECT_FALSE(Shown(run, "PopUpRate"));
}

TEST_F(AppStarts, TheIntroBarFollowsTheSplashLoadAndATapFillsItAtOnce) {
    const auto bar = [](const RunResult& run, std::size_t i) {
        return run.Events("dump")[i]["objects"][0]["components"]["Image"]["fillAmount"]
            .get<double>();
    };
    // The dumps are 0.25 s apart. For a bar that fills in half a second that is about half its
    // length, so asking for a gain above 0.3 leaves some room. The last second lets the splash
    // load, whose time the tapped run is compared with.
    const auto calm = Launch(
        "seconds 0.25\ndump Canvas/ProgressBack/ProgressBar\n"
        "seconds 0.25\ndump Canvas/ProgressBack/ProgressBar\nseconds 1\n");
    ASSERT_EQ(calm.exitCode, 0) << calm.errors;
    EXPECT_GT(bar(calm, 1), bar(calm, 0) + 0.3) << "half a second fills the bar once it is read";
    const double untouched = calm.Events("scene-loaded")[1]["time"];

    const auto tapped = Launch("seconds 0.22\ntap 540 960\nframes 3\n");
    ASSERT_EQ(tapped.exitCode, 0) << tapped.errors;
    const auto loads = tapped.Events("scene-loaded");
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[1]["name"], "Splash");
    EXPECT_LT(loads[1]["time"].get<double>(), 0.35);
    EXPECT_LT(loads[1]["time"].get<double>(), untouched - 0.3);
}

TEST_F(AppStarts, TheSixthStartAsksForARatingAndAnAnswerEndsTheQuestionForGood) {
    // Start n must find the count that start n - 1 left in the shared file, so the launches depend
    // on their order.
    for (int start = 1; start <= 5; ++start) {
        const auto run = Launch(kToTheMenu);
        ASSERT_EQ(Prefs(run)["appStartedNumber"], start);
        EXPECT_FALSE(Shown(run, "PopUpRate")) << "start " << start;
    }
    const auto sixth = Launch(
        "seconds 8\n"
        "prefs\n"
        "dump Canvas/PopUps/PopUpRate\n"
        "click Canvas/PopUps/PopUpRate/AnimationHolder/Body/ContentHolder/StarsHolder/StarBG3\n"
        "dump Canvas/PopUps/PopUpRate/AnimationHolder/Body/ContentHolder/StarsHolder\n"
        "seconds 2\n"
        "prefs\n");
    ASSERT_EQ(sixth.exitCode, 0) << sixth.errors;
    EXPECT_TRUE(Shown(sixth, "PopUpRate"));
    // Index 0 is the snapshot taken before the tap, so the reset comes with the asking, not with
    // the answer.
    EXPECT_EQ(sixth.Events("prefs")[0]["values"]["appStartedNumber"], 0)
        << "the count starts again";
    // Three stars light in the frame of the tap.
    const auto stars = sixth.Events("dump").back()["objects"][0]["children"];
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(stars[i]["children"][0]["components"]["Image"]["enabled"], i < 3)
            << "star " << i + 1;
    }
    const auto opened = sixth.Events("url-opened");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0]["url"], "market://details?id=com.velmoran.pufterin");
    EXPECT_EQ(Prefs(sixth)["alreadyRated"], 1);

    // The count went back to 0 at start 6, so without the stored answer it would reach six again
    // at start 12. Going on to 13 takes the loop past that point.
    for (int start = 7; start <= 13; ++start) {
        const auto run = Launch(kToTheMenu);
        EXPECT_FALSE(Shown(run, "PopUpRate")) << "start " << start;
    }
}

// In the last case 870 / 1300 is about 0.67, between 0.6 and 0.7, and gives 800 x 1280. The sizes
// that must come back unchanged pin the edges of the rule.
TEST(ResolutionRule, PicksAResolutionFromTheScreenWidthAndShape) {
    struct Case {
        int width, height;
        int expectWidth, expectHeight;
    };
    // 1080 x 0.5625 gets 720 x 1280; 1000 x 0.75 stays (the rule wants more than 1000); 1200 x 0.75
    // gets 960 x 1280; exactly 0.6 and 0.7 match no rule; 900 wide at 0.5 stays.
    for (const auto& c :
         {Case{1080, 1920, 720, 1280}, Case{1000, 1333, 1000, 1333}, Case{1200, 1600, 960, 1280},
          Case{960, 1600, 960, 1600}, Case{1050, 1500, 1050, 1500}, Case{900, 1800, 900, 1800},
          Case{870, 1300, 800, 1280}}) {
        testing_support::GameWorld game("Intro", 1);
        game.world().screen().width = c.width;
        game.world().screen().height = c.height;
        auto* loader = game.world().CreateObject("Loader")->AddComponent<game::IntroLoading>();
        loader->LoadSpashScreen();
        EXPECT_EQ(game.world().screen().width, c.expectWidth) << c.width << "x" << c.height;
        EXPECT_EQ(game.world().screen().height, c.expectHeight) << c.width << "x" << c.height;
        // Scene loads are carried out at the end of a frame, so one has to run before the active
        // scene can be Splash.
        game.Frames(1);
        EXPECT_EQ(game.world().scenes().activeSceneName(), "Splash");
    }
}

struct BackKey : ::testing::Test {
    // The trace of a run in `scene` that presses the back key as the script says.
    static RunResult In(const std::string& scene, const std::string& script) {
        app::Options options;
        options.scene = scene;
        // The four seconds in front let the scene settle and put the first press beyond the 3 s of
        // the exit toast, so the start itself cannot be taken for an earlier press.
        return RunScript("seconds 4\n" + script, options);
    }
    static bool Quit(const RunResult& run) { return !run.Events("quit").empty(); }
    static std::vector<std::string> Logs(const RunResult& run) {
        std::vector<std::string> out;
        for (const auto& e : run.Events("log"))
            out.push_back(e["text"]);
        return out;
    }
    static bool Logged(const RunResult& run, const std::string& text) {
        const auto logs = Logs(run);
        return std::find(logs.begin(), logs.end(), text) != logs.end();
    }
};

TEST_F(BackKey, InTheMainMenuItQuitsOrClosesAFullyOpenPopup) {
    EXPECT_TRUE(Quit(In("MainScene", "back\nframes 2\n"))) << "no popup open: quit";

    // The popup is opened by a call to the menu manager, not by a button. The press after 30
    // frames falls into the opening animation; the one after 1.3 s comes when it is over.
    const std::string openRate =
        "call Canvas MenuManager.ShowPopUpMenu \"Canvas/PopUps/PopUpRate\"\n";
    const auto opening = In("MainScene", openRate + "frames 30\nback\nframes 2\n");
    EXPECT_FALSE(Quit(opening));
    EXPECT_FALSE(Logged(opening, "ClosePopUpMenu")) << "still opening: nothing";

    const auto open = In("MainScene", openRate + "seconds 1.3\nback\nframes 2\n");
    EXPECT_FALSE(Quit(open));
    EXPECT_TRUE(Logged(open, "ClosePopUpMenu"));
}

TEST_F(BackKey, InTheLevelItPausesAndThenResumes) {
    const auto run = In("Level",
                        "back\nframes 2\n"
                        "dump Canvas/PopUpPause\n"
                        "seconds 4\n"
                        "back\nseconds 0.5\n"
                        "dump Canvas/PopUpPause\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const auto dumps = run.Events("dump");
    EXPECT_TRUE(dumps[0]["objects"][0]["active"]);
    EXPECT_EQ(dumps[0]["statics"]["LevelManager"]["gamePaused"], true);
    EXPECT_EQ(dumps[1]["statics"]["LevelManager"]["gamePaused"], false)
        << "the second press resumes";
    EXPECT_FALSE(dumps[1]["objects"][0]["active"]);
}

TEST_F(BackKey, ElsewhereItOnlyClosesAFullyOpenPopupAndTheSecondQuickReleaseQuits) {
    const auto about = In("About", "back\nframes 2\n");
    EXPECT_FALSE(Quit(about)) << "About with no popup: the key down does nothing";
    EXPECT_FALSE(Logged(about, "ClosePopUpMenu"));

    // The exit toast: a first release asks, a second within 3 s quits, a later one asks again.
    const auto twice = In("About", "back\nseconds 1\nback\nframes 2\n");
    EXPECT_TRUE(Quit(twice));
    const auto slow = In("About", "back\nseconds 4\nback\nframes 2\n");
    EXPECT_FALSE(Quit(slow));
    // A single press right after the start asks too, rather than quitting at once.
    app::Options options;
    // Started without the four seconds that In puts in front. The press comes so early that a
    // "last press" time beginning at 0 would still look less than 3 s old.
    options.scene = "About";
    EXPECT_FALSE(Quit(RunScript("back\nframes 2\n", options)));
    // Behind the pause popup the game clock stands still; a press to resume seconds later is
    // not the second press of "press again to exit".
    const auto paused = In("Level", "back\nframes 2\nseconds 4\nback\nframes 2\n");
    // By a clock that stops in the pause the two presses lie almost together, though about 4 s
    // pass; measured that way, the second one would quit.
    EXPECT_FALSE(Quit(paused));
}

TEST_F(BackKey, APressThatAMenuUsedIsNoPartOfPressAgainToExit) {
    // Whether the exit toast shows, as the last dump of the whole scene has it.
    auto toastShown = [](const RunResult& run) {
        // A std::function, because the lambda calls itself for the children. The search goes depth
        // first. An object with a Toast settles its list of siblings by `isShowing`; on false the
        // caller goes on with the next object one level up.
        std::function<bool(const Json&)> showing = [&](const Json& objects) {
            for (const auto& o : objects) {
                if (o["components"].contains("Toast"))
                    return o["components"]["Toast"]["isShowing"].get<bool>();
                if (showing(o["children"])) return true;
            }
            return false;
        };
        return showing(run.Events("dump").back()["objects"]);
    };
    struct Case {
        const char* what;
        const char* scene;
        std::string script;
        bool quits;
        bool toast;
    };
    const std::string openSettings = "call Canvas MainMenu.OpenSettingUI\nseconds 1.3\n";
    const std::string openRate =
        "call Canvas MenuManager.ShowPopUpMenu \"Canvas/PopUps/PopUpRate\"\nseconds 1.3\n";
    // In the pause cases the presses fall within 3 s of each other, so a press that also counted
    // for the exit toast would quit or leave the toast showing. The settings panel and the rate
    // popup get 1.3 s to open fully, because a press during the opening does nothing. The About
    // cases show that the toast still works where no menu takes the press.
    for (const auto& c : {
             Case{"pause, then resume at once", "Level",
                  "back\nframes 2\nseconds 0.5\nback\nframes 2\n", false, false},
             Case{"pause, resume, pause again", "Level",
                  "back\nframes 2\nback\nseconds 0.7\nback\nframes 2\n", false, false},
             Case{"the settings panel closes", "MainScene", openSettings + "back\nframes 2\n",
                  false, false},
             Case{"a popup closes", "MainScene", openRate + "back\nframes 2\n", false, false},
             Case{"About asks first", "About", "back\nframes 2\n", false, true},
             Case{"and quits on the second", "About", "back\nframes 2\nback\nframes 2\n", true,
                  false},
         }) {
        const auto run = In(c.scene, c.script + "dump\n");
        ASSERT_EQ(run.exitCode, 0) << c.what << ": " << run.errors;
        EXPECT_EQ(Quit(run), c.quits) << c.what;
        if (!Quit(run)) {
            EXPECT_EQ(toastShown(run), c.toast) << c.what;
        }
    }
}

}  // namespace

namespace {

TEST(MainMenuTouches, AFingerOnAButtonPressesItThroughTheHiddenPopupsAbove) {
    // The main menu carries popups that wait unseen (the daily reward, dialogs); a tap on a button
    // must still reach it.
    app::Options options;
    options.scene = "MainScene";
    const auto run = testing_support::RunScript(
        "seconds 1\n"
        "tap-object Canvas/MainMenuPanel/Buttons/SettingsButton\n"
        "frames 3\n"
        "dump Canvas/SettingsPanel\n",
        options);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_TRUE(run.Events("dump")[0]["objects"][0]["active"]);
}

TEST(MainMenuBest, TheMenuShowsTheStoredBestAndNothingBeforeTheFirstScore) {
    struct Case {
        const char* stored;
        const char* shown;
    };
    // The three cases are no stored value, a stored 0 and a stored 44; a 0 is treated like no
    // score. The `pref` line stands ahead of the frames, so the value is in the store when they
    // run.
    for (const auto c : {Case{"", ""}, Case{"pref ScoreOfTheHighes int 0\n", ""},
                         Case{"pref ScoreOfTheHighes int 44\n", "Best 44"}}) {
        app::Options options;
        options.scene = "MainScene";
        const auto run = testing_support::RunScript(
            std::string(c.stored) + "frames 2\ndump Canvas/MainMenuPanel/Buttons/BestScore\n",
            options);
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        const auto panel = run.Events("dump")[0]["objects"][0];
        EXPECT_EQ(panel["children"][0]["components"]["Text"]["text"], c.shown) << c.stored;
        // `*c.shown` is the first character: 0 for the empty text, so the panel's image must be
        // off, and 'B' for "Best 44", so it must be on.
        EXPECT_EQ(panel["components"]["Image"]["enabled"], *c.shown != 0) << c.stored;
    }
}

}  // namespace
