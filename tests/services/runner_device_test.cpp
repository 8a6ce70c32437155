// The headless runner's device: the wall clock of --now and `clock`, the culture of --locale and
// the links it opens, seen through the game's own scenes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/headless/runner.hpp"
#include "testing/game_world.hpp"

namespace {

using Json = nlohmann::json;

// Each test runs the headless runner inside the test process with a short script and reads back
// what it wrote. The output holds one JSON object per line and becomes the trace, while the error
// output is kept as text for failure messages and for the refused options. The device is set by
// the start time and the locale in the options, so the results do not depend on the machine's own
// clock or language.
struct RunResult {
    int exitCode;
    std::vector<Json> trace;
    std::string errors;

    // Keeps the order of the trace, so the nth result belongs to the nth matching script line.
    // Each trace line must have an "event" key, since the lookup is on a const object.
    std::vector<Json> Events(const std::string& name) const {
        std::vector<Json> out;
        for (const auto& e : trace) {
            if (e["event"] == name) out.push_back(e);
        }
        return out;
    }
};

// Takes the options by value: the data folder and default scene filled in here do not reach the
// caller, who may use the same options for a second run.
RunResult RunScript(const std::string& script, app::Options options) {
    options.dataDir = testing_support::GameWorld::DataDir();
    if (!options.scene) options.scene = "MainScene";
    std::istringstream in(script);
    std::ostringstream out;
    ::testing::internal::CaptureStderr();
    const int code = headless::Run(options, &in, &out);
    // Ends the capture begun before the run; the trace starts empty and is filled from the output
    // below.
    RunResult result{code, {}, ::testing::internal::GetCapturedStderr()};
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);)
        result.trace.push_back(Json::parse(line));
    return result;
}

app::Options Device(const char* now, const char* locale) {
    app::Options options;
    options.now = now;
    options.locale = locale;
    return options;
}

TEST(RunnerDevice, TheWallClockStartsAtNowRunsWithTheGameAndFollowsClockLines) {
    const auto run = RunScript(
        "call - CUtils.GetCurrentTime\n"
        "frames 60\n"
        "call - CUtils.GetCurrentTime\n"
        "clock 2024-03-05T08:00:00\n"
        "call - CUtils.GetCurrentTime\n"
        "frames 1\n"
        "call - CUtils.GetCurrentTime\n",
        Device("2024-03-04T21:05:07", "de_DE.UTF-8"));
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const auto calls = run.Events("call");
    // Stops the test before the indexing below when a call is missing from the trace.
    ASSERT_EQ(calls.size(), 4u);
    // The start time read as seconds since 1970 with no zone applied: 1709510400 for the date plus
    // 75907 for 21:05:07.
    EXPECT_EQ(calls[0]["result"], 1709586307.0);
    EXPECT_NEAR(calls[1]["result"].get<double>(), 1709586308.0, 1e-6);
    EXPECT_NEAR(calls[2]["result"].get<double>(), 1709586308.0, 1e-6) << "from the next frame";
    // The new time plus the one frame run after it. The tolerance of 1e-6 leaves room for the
    // rounding of doubles of this size.
    EXPECT_NEAR(calls[3]["result"].get<double>(), 1709625600.0 + 1.0 / 60, 1e-6);
}

TEST(RunnerDevice, StoredTextsUseTheCultureAndLinksGoToTheTrace) {
    const auto run = RunScript(
        "call - CUtils.SetDouble \"volume\" 0.25\n"
        "app-pause\n"
        "frames 1\n"
        "call - CUtils.OpenStore\n"
        "call - CUtils.LikeFacebookPage \"../x\"\n"
        "prefs\n",
        Device("2024-03-04T21:05:07", "de_DE.UTF-8"));
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const auto values = run.Events("prefs").at(0)["values"];
    // The stored text has the German comma, though the script wrote the number with a point.
    EXPECT_EQ(values["volume"], "0,25");
    EXPECT_EQ(values["VremeQuit"], "04.03.2024 21:05:07");
    const auto urls = run.Events("url-opened");
    ASSERT_EQ(urls.size(), 2u);
    EXPECT_EQ(urls[0]["url"],
              "https://play.google.com/store/apps/details?id=com.velmoran.pufterin");
    // The slash is escaped, so the page name stays one segment of the path and cannot lead to
    // another.
    EXPECT_EQ(urls[1]["url"], "https://www.facebook.com/..%2Fx");
}

TEST(RunnerDevice, TheDailyRewardOfTheNextDayArrivesInTheMainMenu) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "runner-device-XXXXXX").string();
    // mkdtemp writes the chosen name over the six X characters, so it needs the string's own
    // writable buffer.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path folder = pattern;
    auto options = Device("2024-03-04T21:05:07", "en_US.UTF-8");
    // Both runs use this file; the quit time stored by the first run's pause is what the second
    // one starts from.
    options.prefs = folder / "prefs.db";
    auto first = RunScript("app-pause\nframes 1\n", options);
    ASSERT_EQ(first.exitCode, 0) << first.errors;

    // Only 10 hours, 54 minutes and 53 seconds after the first run, but on the next date: the
    // reward depends on the calendar day, not on 24 hours having passed.
    options.now = "2024-03-05T08:00:00";
    const auto second = RunScript(
        "frames 1\n"
        "dump DailyReward\n"
        "call DailyReward DailyRewards.Collect\n"
        "seconds 1.5\n"
        "prefs\n",
        options);
    ASSERT_EQ(second.exitCode, 0) << second.errors;
    const auto popup = second.Events("dump").at(0)["objects"][0];
    EXPECT_EQ(popup["components"]["Animator"]["state"], "DailyRewardArrival");
    const auto values = second.Events("prefs").at(0)["values"];
    EXPECT_EQ(values["LevelReward"], 1);
    // The second script never pauses the app, so this value comes from collecting the reward. The
    // text has whole seconds only and drops the fraction.
    EXPECT_EQ(values["VremeQuit"], "3/5/2024 8:00:00 AM") << "stored after the count-up";
    // With an error code, a failed removal does not throw and fail the test.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

TEST(RunnerDevice, UnknownCulturesAndImpossibleTimesAreRefused) {
    // Each set has one bad value and one good one, so the message must name the option at fault:
    // February 30 for the time, an unknown locale for the culture.
    for (const auto& options :
         {Device("2024-02-30T10:00:00", "de_DE"), Device("2024-03-04T10:00:00", "tlh_QO")}) {
        const auto run = RunScript("frames 1\n", options);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.errors.find(options.now == std::string("2024-02-30T10:00:00") ? "--now"
                                                                                    : "--locale"),
                  std::string::npos)
            << run.errors;
    }
}

}  // namespace
