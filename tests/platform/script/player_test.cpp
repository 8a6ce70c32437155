// Script lines as a pointer and the app would do them, played headless: a click is taken by what
// covers its button, a tap at an object lands on its collider, and `quit` is the app's own quit.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>

#include "testing/script_run.hpp"

namespace {

using Json = nlohmann::json;
using testing_support::RunResult;
using testing_support::RunScript;

constexpr const char* kMenu = "Canvas/MainMenuPanel/Buttons/";

std::size_t Sounds(const RunResult& run, const std::string& name) {
    const auto sounds = run.Events("sound");
    return static_cast<std::size_t>(std::count_if(
        sounds.begin(), sounds.end(), [&](const Json& e) { return e["name"] == name; }));
}

std::string LastScene(const RunResult& run) {
    const auto loads = run.Events("scene-loaded");
    return loads.empty() ? "" : loads.back()["name"].get<std::string>();
}

TEST(ScriptPointer, AClickIsTakenByWhatCoversItsButton) {
    const std::string m = kMenu;
    const struct {
        const char* what;
        std::string script;
        std::size_t clicks;  // button sounds heard
        const char* scene;   // the scene at the end
    } cases[] = {
        {"a free button", "seconds 1\nclick " + m + "AboutButton\nframes 2\n", 1, "About"},
        {"the loading screen's block after Play",
         "seconds 1\nclick " + m + "PlayButton\nclick " + m + "AboutButton\nframes 2\n", 1,
         "Level"},
        {"the settings panel over the menu",
         "seconds 1\nclick " + m + "SettingsButton\nseconds 1.5\nclick " + m +
             "AboutButton\nframes 2\n",
         1, "MainScene"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        app::Options options;
        options.scene = "MainScene";
        options.seed = 3;
        const auto run = RunScript(c.script, options);
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_EQ(Sounds(run, "ButtonClick"), c.clicks);
        EXPECT_EQ(LastScene(run), c.scene);
    }
}

TEST(ScriptPointer, TapObjectLandsOnTheCollidersCentreWhereAFallingToyIsDrawn) {
    // A toy's picture and collider hang below its origin: once its balloon is popped, a tap at
    // the toy catches it only where it is drawn.
    app::Options options;
    options.seed = 7;
    const std::string rise = "seconds 8\n";
    const auto look = RunScript(rise + "dump Canvas/GamePanel/baloonsHolder\n", options);
    ASSERT_EQ(look.exitCode, 0) << look.errors;
    const Json holder = look.Events("dump").at(0)["objects"][0];
    std::string tap, toy;
    for (const auto& b : holder["children"]) {
        const auto& parts = b["children"];
        if (b["components"]["Baloon"]["baloonType"] != 1 || parts.size() < 3) continue;
        const auto& at = parts[0]["screen"];
        tap = "tap " + at[0].dump() + " " + at[1].dump() + "\n";
        toy = parts[2]["name"].get<std::string>();
        break;
    }
    ASSERT_FALSE(toy.empty()) << "a balloon with a toy has risen by 8 s";

    // The popped balloon's toy is the only one in the toys' holder.
    const auto run =
        RunScript(rise + tap + "frames 20\ntap-object Canvas/GamePanel/toysHolder/Baloon/" + toy +
                      "\nframes 2\n",
                  options);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(Sounds(run, "ToyPop"), 1u) << "the falling toy was caught";
}

TEST(ScriptQuit, QuitIsTheAppsQuitAndStoresTheDailyRewardsLeaveTime) {
    app::Options options;
    options.scene = "MainScene";
    options.now = "2024-03-04T21:05:07";
    const auto run = RunScript("frames 5\nquit\nframes 5\ndump\n", options);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    ASSERT_FALSE(run.trace.empty());
    std::size_t quitAt = run.trace.size();
    for (std::size_t i = 0; i < run.trace.size(); ++i) {
        if (run.trace[i]["event"] == "quit") quitAt = std::min(quitAt, i);
    }
    ASSERT_LT(quitAt, run.trace.size()) << "the quit is traced";
    EXPECT_EQ(run.trace[quitAt]["frame"], 5);
    bool stored = false;
    for (std::size_t i = quitAt; i < run.trace.size(); ++i) {
        const auto& e = run.trace[i];
        EXPECT_NE(e["event"], "dump") << "nothing runs after the quit";
        EXPECT_EQ(e["frame"], 5) << "no frame runs after the quit";
        stored = stored || (e["event"] == "pref-set" && e["key"] == "VremeQuit" &&
                            e["value"] == "03/04/2024 21:05:07");
    }
    EXPECT_TRUE(stored) << "the leave time is stored on the way out";
}

}  // namespace
