// The headless runner as tests and tools use it: scripts in, trace out.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/prefs/pref_store.hpp"
#include "platform/headless/runner.hpp"
#include "screens/sound_manager.hpp"
#include "testing/game_world.hpp"
#include "testing/script_run.hpp"

// Runs scripts through the headless runner and judges it by its exit code, its error text and the
// JSON events of its trace. Most tests call RunScript and pick events by kind, in script order.
// Where a separate process matters, the game binary itself is started: TraceOfProcess collects the
// whole output for comparison, and GameProcess talks to a live game over pipes so that it can be
// killed midway. Tests that need files work in temporary folders named after the process id and
// remove them at the end.
extern char** environ;

namespace {

using Json = nlohmann::json;

using testing_support::RunResult;
using testing_support::RunScript;

TEST(Runner, ThreeSecondsOfLevelShowTheCountdownAndRisingBalloonsOfEveryShape) {
    app::Options options;
    options.seed = 7;
    const auto run = RunScript(
        "seconds 2\n"
        "dump Canvas/GamePanel/baloonsHolder\n"
        "seconds 1\n"
        "dump Canvas/GamePanel/baloonsHolder\n"
        "dump Canvas/TopBar/TimerPanel/TimerText\n",
        options);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    // Events come in script order: balloons after 2 s, balloons after 3 s, then the timer label.
    const auto dumps = run.Events("dump");
    ASSERT_EQ(dumps.size(), 3u);

    const auto& label = dumps[2]["objects"][0]["components"]["Text"];
    EXPECT_EQ(label["text"].get<std::string>().substr(0, 5), "0:57:") << label;
    EXPECT_EQ(label["color"], Json::array({1.0, 1.0, 1.0, 1.0}));

    const auto before = dumps[0]["objects"][0]["children"];
    const auto after = dumps[1]["objects"][0]["children"];
    ASSERT_GT(after.size(), before.size()) << "balloons keep coming";
    // Balloons are paired by id, not by position in the list, because the list of children changes
    // between the two dumps.
    std::map<std::uint64_t, Json> earlier;
    for (const auto& b : before)
        earlier[b["id"].get<std::uint64_t>()] = b;
    int compared = 0;
    for (const auto& b : after) {
        const int type = b["components"]["Baloon"]["baloonType"];
        EXPECT_GE(type, 0);
        EXPECT_LE(type, 5);
        // Shapes 1 and 2 carry one child more than the others.
        EXPECT_EQ(b["children"].size(), type == 1 || type == 2 ? 3u : 2u) << b["name"];
        if (auto it = earlier.find(b["id"].get<std::uint64_t>()); it != earlier.end()) {
            // Index 1 is the height, which must have grown in the second between the dumps.
            EXPECT_GT(b["local"][1].get<double>(), it->second["local"][1].get<double>());
            ++compared;
        }
    }
    // Without a balloon present in both dumps the loop above would have checked no rising at all.
    EXPECT_GT(compared, 0);
}

// The trace of a separate game process.
std::string TraceOfProcess(const std::string& arguments) {
    const std::string command =
        std::string(PUFTERIN_BINARY) + " --headless --scene Level " + arguments;
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[1 << 16];
    // Reads until the game closes its output, so the trace is complete before pclose waits for the
    // exit status.
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_EQ(pclose(pipe), 0) << command;
    return out;
}

TEST(Runner, TheSameSeedAndScriptGiveAByteIdenticalTrace) {
    const auto script = std::filesystem::temp_directory_path() /
                        ("pufterin-determinism-" + std::to_string(getpid()) + ".script");
    // The temporary stream is closed at the end of this statement, so the script is fully on disk
    // before a game process opens it.
    std::ofstream(script) << "seconds 4\ndump\nprefs\n";
    const std::string args = "--script " + script.string();
    // Each trace comes from a new process, so no static state left by an earlier run can make two
    // traces agree or differ.
    const auto first = TraceOfProcess("--seed 99 " + args);
    // Two empty traces would be equal as well, so the first must have real content.
    EXPECT_GT(first.size(), 1000u);
    // Comparing inside EXPECT_TRUE keeps a failure from printing both traces in full.
    EXPECT_TRUE(first == TraceOfProcess("--seed 99 " + args)) << "two runs differ";
    EXPECT_FALSE(first == TraceOfProcess("--seed 100 " + args)) << "the seed makes no difference";
    std::filesystem::remove(script);
}

TEST(Runner, CallsAndSetsReachComponentsAndTheirResultsAreTraced) {
    // The score is set to 41 and ScorePoint adds 1, so the label must read 42 after the next
    // frame. The position is given as a JSON array and must come back unchanged in the dump.
    const auto run = RunScript(
        "set LevelManager LevelManager.pointsScored 41\n"
        "frames 1\n"
        "call LevelManager LevelManager.ScorePoint 1\n"
        "set Canvas/TopBar/TimerPanel/TimerText Transform.localPosition [10, 20, 0]\n"
        "frames 1\n"
        "dump Canvas/TopBar/PointsPanel/PointsText\n"
        "dump Canvas/TopBar/TimerPanel/TimerText\n");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    ASSERT_EQ(run.Events("call").size(), 1u);
    // An operation that returns nothing is still traced, with a null result.
    EXPECT_TRUE(run.Events("call")[0]["result"].is_null());
    const auto dumps = run.Events("dump");
    EXPECT_EQ(dumps[0]["objects"][0]["components"]["Text"]["text"], "42");
    EXPECT_EQ(dumps[1]["objects"][0]["local"], Json::array({10.0, 20.0, 0.0}));
}

TEST(Runner, ScriptMistakesStopTheRunWithTheLineAndWhatIsWrong) {
    struct Case {
        std::string script;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"frames 1\ndump Canvas/Nowhere\n", "script line 2: no object at path 'Canvas/Nowhere'"},
        {"tap-object Ghost\n", "no object at path 'Ghost'"},
        {"call LevelManager LevelManager.NoSuchThing\n",
         "LevelManager has no operation NoSuchThing"},
        {"call LevelManager LevelManager.ScorePoint\n", "takes another number of arguments"},
        {"call LevelManager LevelManager.ScorePoint \"lots\"\n", "bad argument"},
        {"set LevelManager LevelManager.gameTime \"long\"\n", "expected a number"},
        {"set LevelManager Timer.minutes 3\n", "object 'LevelManager' has no Timer"},
        {"frames 1\nframes x\n", "script line 2"},
    };
    for (const auto& c : cases) {
        const auto run = RunScript(c.script);
        EXPECT_NE(run.exitCode, 0) << c.script;
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << c.script << "\n" << run.errors;
    }
}

// A copy of the game's data with the Level scene changed by `edit`.
std::filesystem::path DataWithLevel(const std::function<void(Json&)>& edit,
                                    const std::string& name) {
    const auto source = testing_support::GameWorld::DataDir() / "scene-data";
    const auto root = std::filesystem::temp_directory_path() /
                      ("pufterin-data-" + name + "-" + std::to_string(getpid()));
    // Clears what an earlier run with the same process id may have left, so that the copy starts
    // from an empty folder.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    // The whole scene-data folder is copied and only Level.json is rewritten below, so an error in
    // the run can come only from the edit. The caller removes the returned folder.
    std::filesystem::copy(source, root / "scene-data", std::filesystem::copy_options::recursive);
    std::ifstream in(source / "scenes" / "Level.json");
    Json level = Json::parse(in);
    edit(level);
    std::ofstream(root / "scene-data" / "scenes" / "Level.json") << level.dump(1);
    return root;
}

// Finds the first entry with this name, looking through the objects before the templates. The
// result refers into the given level, so changes made through it are what DataWithLevel writes
// out. An unknown name throws, which stops a case whose edit would otherwise change nothing.
Json& Object(Json& level, const std::string& name) {
    for (auto* list : {&level["objects"], &level["templates"]}) {
        for (auto& o : *list) {
            if (o["name"] == name) return o;
        }
    }
    throw std::runtime_error("no " + name);
}

TEST(Runner, BadSceneDataIsRefusedNamingTheFileTheObjectAndTheField) {
    struct Case {
        std::string name;
        std::function<void(Json&)> edit;
        std::string message;
    };
    // The return type has to be spelled out as a reference: a deduced one would return a copy, and
    // the edits would never reach the level. It relies on the LevelManager component being the
    // first in its object's list.
    auto manager = [](Json& level) -> Json& {
        return Object(level, "LevelManager")["components"][0];
    };
    // Apart from the last, the messages name file, object and field. The template case removes the
    // third child of the balloon, and the error is reported at the field that refers to the
    // template, not at the template itself.
    const std::vector<Case> cases = {
        {"unknown-type",
         [](Json& l) {
             Object(l, "LevelManager")["components"].push_back({{"type", "Wizard"}});
         },
         "Level.json: object 'LevelManager': field 'components': unknown component type 'Wizard'"},
        {"unknown-field", [&](Json& l) { manager(l)["gameLength"] = 60; },
         "Level.json: object 'LevelManager': field 'LevelManager.gameLength': unknown field"},
        {"wrong-type", [&](Json& l) { manager(l)["gameTime"] = "sixty"; },
         "Level.json: object 'LevelManager': field 'LevelManager.gameTime': expected a number"},
        {"missing-reference", [&](Json& l) { manager(l)["toysHolder"] = "#nowhere"; },
         "Level.json: object 'LevelManager': field 'LevelManager.toysHolder': no object with id "
         "'#nowhere'"},
        {"template-without-icon", [](Json& l) { Object(l, "Baloon")["children"].erase(2); },
         "Level.json: object 'LevelManager': field 'LevelManager.baloonPrefab': the balloon "
         "template "
         "needs"},
        {"no-toys", [&](Json& l) { manager(l)["listOfToys"] = Json::array(); },
         "field 'LevelManager.listOfToys': needs at least one toy"},
    };
    for (const auto& c : cases) {
        app::Options options;
        options.dataDir = DataWithLevel(c.edit, c.name);
        const auto run = RunScript("frames 1\n", options);
        EXPECT_NE(run.exitCode, 0) << c.name;
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << c.name << "\n" << run.errors;
        std::filesystem::remove_all(options.dataDir);
    }
}

TEST(Runner, ADamagedPreferenceFileIsMovedAsideWithOneLogLine) {
    const auto folder = std::filesystem::temp_directory_path() /
                        ("pufterin-runner-damaged-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // Any text that is not a valid store will do; the stream closes here, before the runner opens
    // the file.
    std::ofstream(folder / "prefs.db") << "this is not a preference store";
    app::Options options;
    options.prefs = folder / "prefs.db";
    const auto run = RunScript("frames 1\n", options);
    // A damaged store must not stop the game: the run succeeds, and the only sign is the log line.
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const auto logs = run.Events("log");
    // Fatal on a wrong count, because the next check indexes the first entry.
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(logs[0]["text"].get<std::string>().find((folder / "prefs.db.damaged").string()),
              std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(folder / "prefs.db.damaged"));
    std::filesystem::remove_all(folder);
}

TEST(Runner, TheSoundSwitchIsKeptAcrossRunsAndSilencesEverySound) {
    const auto folder = std::filesystem::temp_directory_path() /
                        ("pufterin-runner-sound-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    app::Options options;
    options.prefs = folder / "prefs.db";
    // Lists the sounds that were really started, in order; a PlaySound call that stays silent
    // leaves no entry.
    auto sounds = [](const RunResult& run) {
        std::vector<std::string> names;
        for (const auto& e : run.Events("sound"))
            names.push_back(e["name"]);
        return names;
    };
    // Of three PlaySound calls only the first is heard: the second differs in case and matches no
    // sound, and the third comes after the switch is turned off.
    const auto first = RunScript(
        "frames 1\n"
        "call - SoundManager.PlaySound \"BaloonPop\"\n"
        "call - SoundManager.PlaySound \"baloonpop\"\n"
        "call - SoundManager.ToggleSound\n"
        "call - SoundManager.PlaySound \"BaloonPop\"\n",
        options);
    ASSERT_EQ(first.exitCode, 0) << first.errors;
    EXPECT_EQ(sounds(first), std::vector<std::string>{"BaloonPop"});

    // Uses the same preference file, so this run starts with the sound off. Neither the tap nor
    // ToyPop may be heard until the last call switches it on again.
    const auto second = RunScript(
        "frames 1\n"
        "tap 540 960\n"
        "call - SoundManager.PlaySound \"ToyPop\"\n"
        "call - SoundManager.IsSoundPlaying \"BaloonPop\"\n"
        "call - SoundManager.ToggleSound\n",
        options);
    ASSERT_EQ(second.exitCode, 0) << second.errors;
    // Call 0 is PlaySound and call 1 is IsSoundPlaying; the tap is not traced as a call.
    EXPECT_EQ(second.Events("call")[1]["result"], false);
    EXPECT_EQ(sounds(second), std::vector<std::string>{"Music"})
        << "switching on restarts the music";
    std::filesystem::remove_all(folder);
}

TEST(Runner, ASoundPlaysForAsLongAsItsClipAndTheMusicUntilStopped) {
    // BaloonPop lasts 0.11 s, BombSound 0.7 s; the menu music loops.
    app::Options options;
    options.scene = "MainScene";
    // At 60 frames a second BaloonPop lasts 6.6 frames and BombSound 42. The questions come after
    // 3 frames (the pop still plays), after 9 (only the bomb does) and after 45 (both are over,
    // the music goes on).
    const auto run = RunScript(
        "frames 1\n"
        "call - SoundManager.PlaySound \"BaloonPop\"\n"
        "call - SoundManager.PlaySound \"BombSound\"\n"
        "frames 3\n"
        "call - SoundManager.IsSoundPlaying \"BaloonPop\"\n"
        "frames 6\n"
        "call - SoundManager.IsSoundPlaying \"BaloonPop\"\n"
        "call - SoundManager.IsSoundPlaying \"BombSound\"\n"
        "seconds 0.6\n"
        "call - SoundManager.IsSoundPlaying \"BombSound\"\n"
        "call - SoundManager.IsSoundPlaying \"Music\"\n"
        "dump SoundManager/BaloonPop\n",
        options);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    std::vector<bool> answers;
    // PlaySound answers null and is skipped, which leaves the five answers of IsSoundPlaying.
    for (const auto& c : run.Events("call"))
        if (!c["result"].is_null()) answers.push_back(c["result"].get<bool>());
    EXPECT_EQ(answers, (std::vector<bool>{true, false, true, false, true}));
    EXPECT_EQ(run.Events("dump")[0]["objects"][0]["components"]["AudioSource"]["playing"], false);
}

TEST(Runner, AMenuFirstRunHearsTheStoredSwitchBeforeItsMusicStarts) {
    // The switch stored by an earlier run, or staged by the script before the first frame: either
    // way the main menu's music must not start when the run begins in the menu.
    const auto folder = std::filesystem::temp_directory_path() /
                        ("pufterin-runner-menu-music-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    app::Options earlier;
    earlier.prefs = folder / "stored.db";
    // Leaves the switch stored as off for the first case below; the frame before the toggle lets
    // the scene start.
    ASSERT_EQ(RunScript("frames 1\ncall - SoundManager.ToggleSound\nframes 1\n", earlier).exitCode,
              0);
    struct Case {
        const char* what;
        std::optional<std::filesystem::path> prefs;
        const char* script;
        std::vector<std::string> heard;
    };
    for (const auto& c :
         {Case{"stored off", earlier.prefs, "frames 3\n", {}},
          Case{"staged off", std::nullopt, "pref SoundOn int 0\nframes 3\n", {}},
          Case{"staged on", std::nullopt, "pref SoundOn int 1\nframes 3\n", {"Music"}}}) {
        // The static belongs to this test process and outlasts a case, so without the reset the
        // value left by one case could decide the next.
        game::SoundManager::soundOn = 1;  // as a new process starts
        app::Options options;
        options.scene = "MainScene";
        options.prefs = c.prefs;
        const auto run = RunScript(c.script, options);
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        std::vector<std::string> heard;
        for (const auto& e : run.Events("sound"))
            heard.push_back(e["name"]);
        EXPECT_EQ(heard, c.heard) << c.what;
    }
    std::filesystem::remove_all(folder);
}

// A game process that we can feed a script line by line and kill.
class GameProcess {
  public:
    // Starts the game with its standard input and output on two pipes. "--script -" makes it read
    // the script from standard input, so the test decides when each line arrives.
    explicit GameProcess(const std::filesystem::path& prefs) {
        int in[2], out[2];
        EXPECT_EQ(pipe(in), 0);
        EXPECT_EQ(pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        // The child must not keep the test's ends: while it held the write end of its own input,
        // it could never see that input end.
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> args = {PUFTERIN_BINARY, "--headless",   "--scene",  "Level",
                                         "--prefs",       prefs.string(), "--script", "-"};
        // The pointers refer into args, which therefore has to outlive the spawn; the list must
        // end with a null pointer.
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        EXPECT_EQ(posix_spawn(&pid_, PUFTERIN_BINARY, &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        // The test gives up the child's ends. If it kept out[1] open, reading would never reach
        // the end after the game dies, and WaitFor would hang.
        close(in[0]);
        close(out[1]);
        toGame_ = in[1];
        fromGame_ = fdopen(out[0], "r");
    }
    // Kills before closing the pipes: a game that saw its input end first might exit by itself,
    // and Kill expects a death by signal.
    ~GameProcess() {
        if (pid_ > 0) Kill();
        close(toGame_);
        fclose(fromGame_);
    }
    // A copy would kill the same process and close the same pipes a second time.
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    void Send(const std::string& lines) {
        ASSERT_EQ(write(toGame_, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    }
    // Reads trace lines until one has the event; the game then waits for its next script line.
    bool WaitFor(const std::string& event) {
        // A trace line has to fit in this buffer, since fgets would otherwise hand the parser a
        // part of it. When the game closes its output first, the loop ends and the answer is
        // false.
        char buffer[1 << 16];
        while (fgets(buffer, sizeof buffer, fromGame_)) {
            if (Json::parse(buffer)["event"] == event) return true;
        }
        return false;
    }
    // SIGKILL cannot be caught, so the game gets no chance to save on the way out. waitpid
    // collects the process, and resetting pid_ keeps the destructor from killing again.
    void Kill() {
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status));
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
    int toGame_ = -1;
    FILE* fromGame_ = nullptr;
};

TEST(Runner, ABestScoreWrittenInAFinishedFrameSurvivesKillingTheGame) {
    const auto folder = std::filesystem::temp_directory_path() /
                        ("pufterin-runner-kill-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    {
        GameProcess game(folder / "prefs.db");
        // Taking 100 seconds away empties the clock, and the two seconds that follow leave time
        // for game over to store the score.
        game.Send(
            "set LevelManager LevelManager.pointsScored 42\n"
            "call Canvas/TopBar/TimerPanel/TimerText Timer.AddTime -100\n"
            "seconds 2\n"
            "prefs\n");
        // The answer to the last line proves that the frames before it are finished, so the kill
        // cannot come too early.
        ASSERT_TRUE(game.WaitFor("prefs"));
        game.Kill();
    }
    engine::PrefStore prefs(folder / "prefs.db");
    // The default of -1 tells a missing key from any stored score.
    EXPECT_EQ(prefs.GetInt("ScoreOfTheHighes", -1), 42);
    std::filesystem::remove_all(folder);
}

}  // namespace
