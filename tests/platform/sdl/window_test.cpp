// The window front end, off screen: its picture against the headless dump of the same game, the
// touch numbering of fingers and the mouse, recordings and scripts that play as headless runs do,
// the device it gives the game (links, culture, clock) and what the game asks of the window.
#include <SDL.h>
#include <SDL_image.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/anim/animator.hpp"
#include "engine/core/world.hpp"
#include "engine/system/system.hpp"
#include "engine/ui/ui.hpp"
#include "platform/headless/runner.hpp"
#include "platform/script/dump.hpp"
#include "platform/script/player.hpp"
#include "platform/script/script.hpp"
#include "platform/sdl/window.hpp"
#include "screens/app_objects.hpp"
#include "screens/sound_manager.hpp"
#include "testing/temp_dir.hpp"

extern char** environ;

namespace {

using Json = nlohmann::json;

class WindowTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // No display and no sound card: SDL draws off screen and mixes into nothing.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    void TearDown() override {
        // Class-wide switches outlive a run in one process: back as a fresh start finds them.
        game::SoundManager::soundOn = 1;
        game::GlobalVariables::quitGame = false;
    }

    app::Options Options(const std::string& scene, std::uint32_t seed) const {
        app::Options options;
        options.dataDir = PUFTERIN_DATA_DIR;
        options.scene = scene;
        options.seed = seed;
        options.screenWidth = 540;
        options.screenHeight = 960;
        options.prefs = dir / ("prefs-" + std::to_string(++runs) + ".db");
        return options;
    }

    // The game's own program, as a player starts it.
    static int RunGame(std::vector<std::string> args) {
        args.insert(args.begin(), PUFTERIN_BINARY);
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (posix_spawn(&pid, PUFTERIN_BINARY, nullptr, nullptr, argv.data(), environ) != 0)
            return -1;
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The trace of a headless run of `script`.
    static std::vector<Json> Headless(const app::Options& options, const std::string& script) {
        std::istringstream in(script);
        std::ostringstream out;
        EXPECT_EQ(headless::Run(options, &in, &out), 0);
        std::vector<Json> trace;
        std::istringstream lines(out.str());
        for (std::string line; std::getline(lines, line);)
            trace.push_back(Json::parse(line));
        return trace;
    }

    static Json LastDump(const std::vector<Json>& trace) {
        for (auto it = trace.rbegin(); it != trace.rend(); ++it) {
            if ((*it)["event"] == "dump") return *it;
        }
        ADD_FAILURE() << "no dump in the trace";
        return {};
    }

    TempDir dir;
    mutable int runs = 0;
};

// An RGB picture read back from a PNG.
class Picture {
  public:
    explicit Picture(const std::filesystem::path& file) {
        SDL_Surface* loaded = IMG_Load(file.c_str());
        if (!loaded) return;
        surface_ = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
        SDL_FreeSurface(loaded);
    }
    ~Picture() {
        if (surface_) SDL_FreeSurface(surface_);
    }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    bool ok() const { return surface_ != nullptr; }
    int width() const { return surface_->w; }
    int height() const { return surface_->h; }
    // The mean colour difference from `other` over a small square around (x, y), 0..255.
    double DifferenceAround(const Picture& other, int x, int y) const {
        double sum = 0;
        int n = 0;
        for (int dy = -3; dy <= 3; ++dy) {
            for (int dx = -3; dx <= 3; ++dx) {
                for (int c = 0; c < 3; ++c) {
                    sum += std::abs(At(x + dx, y + dy, c) - other.At(x + dx, y + dy, c));
                    ++n;
                }
            }
        }
        return sum / n;
    }

  private:
    int At(int x, int y, int channel) const {
        const auto* row = static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch;
        return row[x * 3 + channel];
    }
    SDL_Surface* surface_ = nullptr;
};

TEST_F(WindowTest, LevelPictureAtThreeSecondsShowsEveryDumpedBalloonOverTheSky) {
    const auto sky = dir / "sky.png";
    const auto level = dir / "level.png";
    const std::vector<std::string> start = {"--scene", "Level",   "--seed",
                                            "7",       "--prefs", (dir / "prefs.db").string()};
    auto at = [&](const std::filesystem::path& file, const char* seconds) {
        auto args = start;
        args.insert(args.end(), {"--screenshot", file.string(), "--at", seconds});
        return RunGame(args);
    };
    // The picture before the first frame is the sky the balloons rise over.
    ASSERT_EQ(at(sky, "0"), 0);
    ASSERT_EQ(at(level, "3"), 0);
    const Picture before(sky), after(level);
    ASSERT_TRUE(before.ok() && after.ok());
    ASSERT_EQ(after.width(), 540);
    ASSERT_EQ(after.height(), 960);

    const auto dump =
        LastDump(Headless(Options("Level", 7), "seconds 3\ndump Canvas/GamePanel/baloonsHolder\n"));
    // Points inside a balloon's body at this size (95 x 125 pixels), around its highlight.
    const struct { int dx, dy; } body[] = {{0, 0}, {28, -5}, {-28, 10}, {0, 35}, {10, -40}};
    int seen = 0;
    for (const auto& balloon : dump["objects"][0]["children"]) {
        const int x = static_cast<int>(balloon["screen"][0].get<float>());
        const int y = static_cast<int>(balloon["screen"][1].get<float>());
        // Under the top bar or off the picture a balloon is not to be seen.
        if (x < 40 || x > 500 || y < 160 || y > 910) continue;
        for (const auto& p : body) {
            EXPECT_GT(after.DifferenceAround(before, x + p.dx, y + p.dy), 40.0)
                << "no balloon drawn at " << x + p.dx << ", " << y + p.dy << " for "
                << balloon["name"] << " at " << balloon["screen"];
        }
        ++seen;
    }
    EXPECT_GE(seen, 3) << "the Level at 3 s has balloons in view";
}

TEST_F(WindowTest, ALaunchEndsWithTheSameExitCodeInTheWindowAsHeadless) {
    // One table of exit codes for every backend: 2 for what the game was started with, 3 for a
    // machine without a display (the tests' display is off screen).
    const std::string missing = (dir / "no-such-script.txt").string();
    const std::string folder = dir.path().string();
    const std::string script = (dir / "one-frame.txt").string();
    WriteBytes(script, "frames 1\n");
    const struct {
        std::vector<std::string> args;
        int code;
    } cases[] = {
        {{"--headless", "--scene", "Intro", "--script", missing}, 2},
        {{"--scene", "Intro", "--script", missing}, 2},
        // Files given on the command line that can't serve: a folder or an endless device as
        // the script, a trace that can't be written, a preference file without a name.
        {{"--headless", "--scene", "Intro", "--script", folder}, 2},
        {{"--scene", "Intro", "--script", folder}, 2},
        {{"--headless", "--scene", "Intro", "--script", "/dev/zero"}, 2},
        {{"--headless", "--scene", "Intro", "--script", script, "--trace", "/dev/full"}, 2},
        {{"--headless", "--scene", "Intro", "--script", script, "--prefs", ""}, 2},
        // Numbers that are no numbers, or out of their range.
        {{"--headless", "--scene", "Intro", "--script", script, "--dt", "nan"}, 2},
        {{"--headless", "--scene", "Intro", "--script", script, "--dt", "5"}, 2},
        {{"--dt", "nan"}, 2},
        {{"--screenshot", (dir / "x.png").string(), "--at", "nan"}, 2},
        {{"--headless", "--screen", "99999x1920"}, 2},
        {{"--headless", "--scene", "Intro", "--script", script, "--dt", "0.5"}, 0},
        {{"--headless", "--now", "2024-02-30T10:00:00"}, 2},
        {{"--now", "2024-02-30T10:00:00"}, 2},
        {{"--headless", "--screen", "wide"}, 2},
        {{"--no-such-option"}, 2},
        {{"--scene", "Intro"}, 3},
    };
    for (const auto& c : cases) {
        std::string line;
        for (const auto& a : c.args)
            line += a + ' ';
        EXPECT_EQ(RunGame(c.args), c.code) << line;
    }
}

// The bytes of a file.
std::string Bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

TEST_F(WindowTest, ABurstLooksAsItsDataSaysWhateverItsObjectIsCalled) {
    auto options = Options("Level", 7);
    options.screenshot = dir / "unused.png";  // sized exactly, drawn by the software renderer
    sdl::GameWindow window(options);
    window.Frame(1.0 / 60);
    auto& world = window.world();
    auto* effects = world.Find("Canvas/GamePanel/Effects");
    ASSERT_NE(effects, nullptr);
    auto* burst = world.CreateObject("BombBurst", effects);
    auto* system = burst->AddComponent<engine::ParticleSystem>();
    system->count = 12;
    system->duration = 10;
    system->Play();
    window.Frame(1.0 / 60);  // the burst under way

    // Each picture is of the world as it stands: only the burst changes between them.
    auto picture = [&](const char* name, const char* sprite, bool tinted) {
        burst->setName(name);
        system->sprite = engine::Sprite(sprite);
        system->tinted = tinted;
        const auto file = dir / (std::string(name) + "-" + sprite + ".png");
        window.SaveStill(file);
        return Bytes(file);
    };
    const auto shardsAsBomb = picture("BombBurst", "particle_pop", true);
    const auto shardsAsPop = picture("PopBurst", "particle_pop", true);
    const auto puffsAsPop = picture("PopBurst", "particle_bomb", false);
    ASSERT_FALSE(shardsAsBomb.empty());
    // Compared as booleans: a picture's bytes make no message worth reading.
    EXPECT_TRUE(shardsAsBomb == shardsAsPop) << "the object's name changes nothing";
    EXPECT_FALSE(shardsAsPop == puffsAsPop) << "the system's sprite and tint change the look";
}

// The touches the game sees, one line per frame: "index phase x y" for each touch, then the back
// key's edges.
std::string Touches(engine::World& world) {
    static const char* kPhases[] = {"began", "moved", "still", "ended"};
    std::ostringstream out;
    auto& input = world.input();
    for (int i = 0; i < engine::Input::kMaxTouches; ++i) {
        if (const auto* t = input.GetTouch(i)) {
            out << i << ' ' << kPhases[static_cast<int>(t->phase)] << ' '
                << std::lround(t->position.x) << ' ' << std::lround(t->position.y) << "; ";
        }
    }
    if (input.backKeyDown()) out << "back down; ";
    if (input.backKeyUp()) out << "back up; ";
    return out.str();
}

SDL_Event Finger(Uint32 type, SDL_FingerID finger, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    e.tfinger.pressure = 1;
    return e;
}

SDL_Event Mouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
        e.motion.state = SDL_BUTTON_LMASK;
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = x;
        e.button.y = y;
    }
    return e;
}

SDL_Event Key(SDL_Keycode key, Uint32 type = SDL_KEYDOWN) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    return e;
}

TEST_F(WindowTest, FingersKeepTheirIndexNewOnesTakeTheLowestFreeAndTheMouseIsTouchZero) {
    sdl::GameWindow window(Options("Intro", 1));
    const Uint32 down = SDL_FINGERDOWN, up = SDL_FINGERUP, move = SDL_FINGERMOTION;
    const struct {
        std::vector<SDL_Event> events;
        const char* seen;
    } frames[] = {
        {{Finger(down, 71, 0.1f, 0.5f), Finger(down, 72, 0.2f, 0.5f)},
         "0 began 54 480; 1 began 108 480; "},
        // An ended touch keeps its index for its last frame: the new finger takes 2.
        {{Finger(up, 72, 0, 0), Finger(down, 73, 0.3f, 0.5f)},
         "0 still 54 480; 1 ended 108 480; 2 began 162 480; "},
        {{Finger(down, 74, 0.4f, 0.25f), Finger(move, 71, 0.5f, 0.5f)},
         "0 moved 270 480; 1 began 216 240; 2 still 162 480; "},
        // The mouse is not a touch while a finger is down.
        {{Mouse(SDL_MOUSEBUTTONDOWN, 10, 10), Finger(up, 71, 0, 0)},
         "0 ended 270 480; 1 still 216 240; 2 still 162 480; "},
        // Landing and lifting between two frames: it begins in one and ends in the next.
        {{Mouse(SDL_MOUSEBUTTONUP, 10, 10), Finger(down, 75, 0.9f, 0.9f), Finger(up, 75, 0, 0)},
         "0 began 486 864; 1 still 216 240; 2 still 162 480; "},
        {{Finger(up, 73, 0, 0), Finger(up, 74, 0, 0), Key(SDLK_ESCAPE)},
         "0 ended 486 864; 1 ended 216 240; 2 ended 162 480; back down; "},
        // The back key stays down while Escape is held and comes up with its release; a press
        // and a release between two frames both happen in the next one.
        {{Mouse(SDL_MOUSEBUTTONDOWN, 100, 200)}, "0 began 100 200; "},
        {{Mouse(SDL_MOUSEMOTION, 110, 220), Finger(down, 76, 0.5f, 0.5f)},
         "0 moved 110 220; 1 began 270 480; "},
        {{Mouse(SDL_MOUSEBUTTONUP, 110, 220), Finger(up, 76, 0, 0), Key(SDLK_ESCAPE, SDL_KEYUP)},
         "0 ended 110 220; 1 ended 270 480; back up; "},
        {{}, ""},
        {{Key(SDLK_ESCAPE), Key(SDLK_ESCAPE, SDL_KEYUP)}, "back down; back up; "},
    };
    int number = 0;
    for (const auto& frame : frames) {
        for (auto e : frame.events)
            ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        window.Frame(1.0 / 60);
        EXPECT_EQ(Touches(window.world()), frame.seen) << "frame " << number;
        ++number;
    }
    EXPECT_TRUE(window.closed()) << "the second release within 3 s of the first quits";
}

// Equal, except that every id of `replay` (objects, and references to them) is the window's plus
// one offset: the two runs made the same objects in the same order, each counting from its own
// start.
void ExpectSameGame(const Json& window, const Json& replay, std::int64_t offset,
                    const std::string& where, int& differences) {
    if (differences > 10) return;
    if (window.is_number() && replay.is_number()) {
        // The trace reads whole numbers back as unsigned; the dump made them signed.
        const bool same =
            window.is_number_float() || replay.is_number_float()
                ? window.get<double>() == replay.get<double>()
                : replay.get<std::int64_t>() - window.get<std::int64_t>() == 0 ||
                      replay.get<std::int64_t>() - window.get<std::int64_t>() == offset;
        if (same) return;
    }
    if (window.type() != replay.type() || window.size() != replay.size() ||
        (!window.is_structured() && window != replay)) {
        ADD_FAILURE() << where << ": the window had " << window.dump().substr(0, 200)
                      << ", the replay " << replay.dump().substr(0, 200);
        ++differences;
        return;
    }
    if (window.is_object()) {
        for (const auto& [key, value] : window.items()) {
            if (!replay.contains(key)) {
                ADD_FAILURE() << where << ": the replay has no " << key;
                ++differences;
                continue;
            }
            ExpectSameGame(value, replay[key], offset, where + "/" + key, differences);
        }
    } else if (window.is_array()) {
        for (std::size_t i = 0; i < window.size(); ++i)
            ExpectSameGame(window[i], replay[i], offset, where + "/" + std::to_string(i),
                           differences);
    }
}

TEST_F(WindowTest, WithoutASeedEachLaunchIsANewGameAndItsRecordingReplaysIt) {
    // The seed a recording's replay line names.
    auto recordedSeed = [](const std::filesystem::path& file) {
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);) {
            const auto at = line.find("--seed ");
            if (at != std::string::npos)
                return line.substr(at + 7, line.find(' ', at + 7) - at - 7);
        }
        return std::string();
    };
    std::vector<std::string> seeds;
    std::vector<Json> balloons;
    for (int launch = 0; launch < 2; ++launch) {
        auto options = Options("Level", 1);
        options.seedFromClock = true;
        options.record = dir / ("launch-" + std::to_string(launch) + ".txt");
        {
            sdl::GameWindow window(options);
            for (int frame = 0; frame < 150; ++frame)
                window.Frame(1.0 / 60);
            balloons.push_back(script::DumpWorld(window.world())["objects"]);
        }
        seeds.push_back(recordedSeed(*options.record));
        ASSERT_FALSE(seeds.back().empty());
    }
    EXPECT_NE(seeds[0], seeds[1]) << "two launches, two games";

    std::ifstream in(dir / "launch-0.txt");
    std::stringstream script;
    script << in.rdbuf() << "dump\n";
    const auto replayed = LastDump(
        Headless(Options("Level", static_cast<std::uint32_t>(std::stoul(seeds[0]))), script.str()));
    ASSERT_FALSE(replayed.is_null());
    const auto offset =
        replayed["objects"][0]["id"].get<std::int64_t>() - balloons[0][0]["id"].get<std::int64_t>();
    int differences = 0;
    ExpectSameGame(balloons[0], replayed["objects"], offset, "objects", differences);
}

TEST_F(WindowTest, RecordedPlayReplaysHeadlessToTheSameGame) {
    const auto recording = dir / "play.txt";
    auto options = Options("Level", 11);
    options.record = recording;
    Json played;
    {
        sdl::GameWindow window(options);
        auto& world = window.world();
        // Uneven real frame steps, as a busy desktop gives them.
        const double steps[] = {1.0 / 60, 1.0 / 50, 0.0213, 1.0 / 30, 0.0161};
        auto balloonOnScreen = [&](int which) -> SDL_Point {
            auto* holder = world.Find("Canvas/GamePanel/baloonsHolder");
            auto* camera = engine::Camera::main();
            int n = 0;
            for (auto* b = holder ? holder->firstChild() : nullptr; b; b = b->nextSibling()) {
                const auto p = camera->WorldToScreenPoint(b->position());
                if (p.y > 150 && p.y < 900 && n++ == which)
                    return {static_cast<int>(p.x), static_cast<int>(p.y)};
            }
            return {-1, -1};
        };
        for (int frame = 0; frame < 300; ++frame) {
            std::vector<SDL_Event> events;
            if (frame % 40 == 20) {
                if (const auto p = balloonOnScreen(0); p.x >= 0)
                    events.push_back(Mouse(SDL_MOUSEBUTTONDOWN, p.x, p.y));
            }
            if (frame % 40 == 22) events.push_back(Mouse(SDL_MOUSEBUTTONUP, 0, 0));
            if (frame % 50 == 30) {
                if (const auto p = balloonOnScreen(1); p.x >= 0)
                    events.push_back(Finger(SDL_FINGERDOWN, 9, p.x / 540.0f, p.y / 960.0f));
            }
            if (frame % 50 == 31) events.push_back(Finger(SDL_FINGERUP, 9, 0, 0));
            if (frame == 150) events.push_back(Key(SDLK_ESCAPE));
            for (auto e : events)
                ASSERT_EQ(SDL_PushEvent(&e), 1);
            window.Frame(steps[frame % 5]);
        }
        played = script::DumpWorld(world);
    }

    std::ifstream in(recording);
    std::stringstream script;
    script << in.rdbuf() << "dump\n";
    auto replayOptions = Options("Level", 11);
    const auto replayed = LastDump(Headless(replayOptions, script.str()));
    ASSERT_FALSE(replayed.is_null());

    int score = -1;
    for (const auto& root : played["objects"]) {
        if (root["name"] == "LevelManager")
            score = root["components"]["LevelManager"]["pointsScored"];
    }
    EXPECT_GT(score, 0) << "the clicks and taps popped balloons";
    const auto offset = replayed["objects"][0]["id"].get<std::int64_t>() -
                        played["objects"][0]["id"].get<std::int64_t>();
    int differences = 0;
    for (const char* key : {"scene", "timeScale", "screen", "statics", "objects"})
        ExpectSameGame(played[key], replayed[key], offset, key, differences);
}

// Plays `script` in the window as `--script` does, to its end, and returns the window's dump.
Json PlayScript(sdl::GameWindow& window, const std::string& script, double dt) {
    std::istringstream in(script);
    script::Player player(in, window.session(), nullptr, dt);
    window.Follow(player);
    while (const auto frame = player.Next())
        window.Frame(frame->dt, frame->input);
    return script::DumpWorld(window.world());
}

TEST_F(WindowTest, AScriptPlaysInTheWindowAsTheRunnerPlaysItAndItsBadLinesStopIt) {
    // The settings panel opened by its button and its sound switched off, taps, and a finger
    // that lands, slides and lifts, at uneven steps.
    const std::string script =
        "seconds 1\n"
        "click Canvas/MainMenuPanel/Buttons/SettingsButton\n"
        "seconds 1.5\n"
        "tap 270 900\n"
        "frames 2\n"
        "tap-object Canvas/SettingsPanel/Panel/CloseButton\n"
        "click Canvas/SettingsPanel/Panel/SoundSwitch\n"
        "step 0.02\n"
        "touch 1 down 100 700\n"
        "step 0.03\n"
        "touch 1 move 120 650\n"
        "frames 1\n"
        "touch 1 up\n"
        "seconds 1\n";
    Json played;
    {
        sdl::GameWindow window(Options("MainScene", 3));
        played = PlayScript(window, script, 1.0 / 60);
    }
    // The switch is class-wide: put it back as a fresh start of the game finds it.
    game::SoundManager::soundOn = 1;
    const auto replayed = LastDump(Headless(Options("MainScene", 3), script + "dump\n"));
    ASSERT_FALSE(replayed.is_null());
    const auto offset = replayed["objects"][0]["id"].get<std::int64_t>() -
                        played["objects"][0]["id"].get<std::int64_t>();
    int differences = 0;
    for (const char* key : {"scene", "timeScale", "screen", "statics", "objects"})
        ExpectSameGame(played[key], replayed[key], offset, key, differences);
    EXPECT_EQ(played["statics"]["SoundManager"]["soundOn"], 0) << "the switch was pressed";

    const struct {
        const char* script;
        const char* problem;
    } bad[] = {
        {"frames 2\ndump\n", "script line 2: this line goes with --headless"},
        {"click Canvas/NoSuchButton\n", "script line 1: no button at path"},
        {"tap-object Nowhere\n", "script line 1: no object at path"},
        {"frames two\n", "script line 1:"},
    };
    sdl::GameWindow window(Options("MainScene", 3));
    for (const auto& c : bad) {
        try {
            PlayScript(window, c.script, 1.0 / 60);
            ADD_FAILURE() << "no error for " << c.script;
        } catch (const script::ScriptError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.problem, 0), 0u) << e.what();
        }
    }
}

TEST_F(WindowTest, AOneShotSoundPlaysForAsLongAsItsClipAsItDoesHeadless) {
    // BaloonPop lasts 0.11 s; the menu music loops.
    sdl::GameWindow window(Options("MainScene", 3));
    PlayScript(window, "frames 1\ncall - SoundManager.PlaySound \"BaloonPop\"\nframes 3\n",
               1.0 / 60);
    EXPECT_TRUE(game::SoundManager::IsSoundPlaying("BaloonPop"));
    PlayScript(window, "frames 6\n", 1.0 / 60);
    EXPECT_FALSE(game::SoundManager::IsSoundPlaying("BaloonPop"));
    EXPECT_TRUE(game::SoundManager::IsSoundPlaying("Music"));
}

TEST_F(WindowTest, TheGamesOwnQuitClosesTheWindowAndNoFrameRunsAfterIt) {
    const struct {
        const char* scene;
        const char* script;
        bool quitGame;  // a popup's exit: GlobalVariables.quitGame set
        bool quits;
    } cases[] = {
        {"MainScene", "frames 3\nback\nframes 3\n", false, true},
        {"Level", "frames 10\nback\nframes 40\n", false, false},
        // Pause and resume: the menu used both presses, neither counts towards the exit.
        {"Level", "frames 10\nback\nframes 3\nback\nframes 3\n", false, false},
        {"About", "frames 3\nback\nframes 3\nback\nframes 3\n", false, true},
        {"Level", "frames 10\nback\nframes 3\n", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + ": " + c.script);
        game::GlobalVariables::quitGame = c.quitGame;
        bool headlessQuit = false;
        for (const auto& event : Headless(Options(c.scene, 5), c.script))
            headlessQuit = headlessQuit || event["event"] == "quit";
        game::GlobalVariables::quitGame = c.quitGame;
        sdl::GameWindow window(Options(c.scene, 5));
        PlayScript(window, c.script, 1.0 / 60);
        game::GlobalVariables::quitGame = false;
        EXPECT_EQ(headlessQuit, c.quits);
        EXPECT_EQ(window.closed(), c.quits);
        EXPECT_EQ(window.world().quitRequested(), c.quits);
        const auto frames = window.world().time().frameCount();
        window.Frame(1.0 / 60);
        EXPECT_EQ(window.world().time().frameCount(), frames + (c.quits ? 0 : 1));
    }
}

// The game's window: the only one the test has open.
SDL_Window* OpenWindow() {
    for (Uint32 id = 1; id < 1000; ++id) {
        if (auto* w = SDL_GetWindowFromID(id)) return w;
    }
    return nullptr;
}

TEST_F(WindowTest, TheScreenStaysOnWhenTheGameAsksAndTheWindowTakesTheResolutionItAsksFor) {
    auto options = Options("Intro", 1);
    // A picture run: the window is sized exactly, not fitted to the off-screen display.
    options.screenshot = dir / "unused.png";
    sdl::GameWindow window(options);
    auto& world = window.world();
    auto& screen = world.screen();
    EXPECT_TRUE(SDL_IsScreenSaverEnabled()) << "before the game asks, the screen may sleep";
    window.Frame(1.0 / 60);
    ASSERT_EQ(screen.sleepTimeout, engine::Screen::kNeverSleep) << "the sound manager's start";
    EXPECT_FALSE(SDL_IsScreenSaverEnabled());

    const struct {
        int width, height;     // asked for
        int windowW, windowH;  // the window's size afterwards
        int screenW, screenH;  // the game's screen: the 9:16 picture inside it
    } requests[] = {
        {720, 1280, 720, 1280, 720, 1280},
        {800, 1280, 800, 1280, 720, 1280},
        {540, 960, 540, 960, 540, 960},
    };
    for (const auto& r : requests) {
        screen.SetResolution(r.width, r.height, true);
        window.Frame(1.0 / 60);
        int w = 0, h = 0;
        SDL_GetWindowSize(OpenWindow(), &w, &h);
        EXPECT_EQ(w, r.windowW);
        EXPECT_EQ(h, r.windowH);
        EXPECT_EQ(screen.width, r.screenW) << "asked for " << r.width << " x " << r.height;
        EXPECT_EQ(screen.height, r.screenH);
        const auto picture = dir / ("at-" + std::to_string(r.width) + ".png");
        window.Frame(1.0 / 60, &picture);
        const Picture saved(picture);
        ASSERT_TRUE(saved.ok());
        EXPECT_EQ(saved.width(), r.windowW);
        EXPECT_EQ(saved.height(), r.windowH);
    }

    // The player resizes the window: the screen follows the drawable again, and still stays on.
    SDL_SetWindowSize(OpenWindow(), 450, 800);
    window.Frame(1.0 / 60);
    EXPECT_EQ(screen.width, 450);
    EXPECT_EQ(screen.height, 800);
    EXPECT_EQ(screen.sleepTimeout, engine::Screen::kNeverSleep);
    EXPECT_FALSE(SDL_IsScreenSaverEnabled());

    screen.sleepTimeout = 30;
    window.Frame(1.0 / 60);
    EXPECT_TRUE(SDL_IsScreenSaverEnabled()) << "the game lets the screen sleep again";
}

// Sets environment variables for as long as it lives; a null value unsets one.
class ScopedEnvironment {
  public:
    ScopedEnvironment(std::initializer_list<std::pair<const char*, const char*>> values) {
        for (const auto& [name, value] : values) {
            const char* old = std::getenv(name);
            saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
            if (value) {
                setenv(name, value, 1);
            } else {
                unsetenv(name);
            }
        }
    }
    ~ScopedEnvironment() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(WindowTest, TheCultureIsTheLocaleOptionsElseTheMachinesAndTheClockRunsOnFromNow) {
    const struct {
        const char* option;   // --locale
        const char* all;      // LC_ALL
        const char* numeric;  // LC_NUMERIC
        const char* lang;     // LANG
        const char* culture;
    } cases[] = {
        {"de_DE.UTF-8", "fr_FR.UTF-8", nullptr, "en_US.UTF-8", "de-DE"},
        {nullptr, nullptr, nullptr, "de_DE.UTF-8", "de-DE"},
        {nullptr, "en_US.UTF-8", "fr_FR.UTF-8", "de_DE.UTF-8", "en-US"},
        {nullptr, nullptr, "fr_FR.UTF-8", "de_DE.UTF-8", "fr-FR"},
        {nullptr, "", nullptr, "C.UTF-8", ""},
        {nullptr, nullptr, nullptr, "xx_QQ.UTF-8", ""},
        {nullptr, nullptr, nullptr, nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("--locale ") + (c.option ? c.option : "-") + ", LC_ALL " +
                     (c.all ? c.all : "-") + ", LANG " + (c.lang ? c.lang : "-"));
        const ScopedEnvironment environment(
            {{"LC_ALL", c.all}, {"LC_NUMERIC", c.numeric}, {"LANG", c.lang}});
        auto options = Options("Intro", 1);
        if (c.option) options.locale = c.option;
        options.now = "2026-02-28T23:59:59.5";
        sdl::GameWindow window(options);
        EXPECT_EQ(engine::System().culture().formats().name, c.culture);
        EXPECT_EQ(engine::System().wallClock().Now(),
                  *engine::LocalDateTime::ParseIso("2026-02-28T23:59:59.5"));
        for (int i = 0; i < 4; ++i)
            window.Frame(0.25);
        EXPECT_EQ(engine::System().wallClock().Now(),
                  *engine::LocalDateTime::ParseIso("2026-03-01T00:00:00.5"));
    }
    EXPECT_EQ(engine::System().culture().formats().name, "")
        << "a closed window leaves the invariant culture behind";
}

TEST_F(WindowTest, LinksGoToTheSystemsOpenerAsOneArgumentNeverThroughAShell) {
    // A stand-in for the desktop's opener that reports its arguments through a pipe.
    const auto pipe = dir / "opened";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const auto opener = dir / "xdg-open";
    {
        std::ofstream script(opener);
        script << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" << pipe.string() << "'\n";
    }
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    const std::string path = dir.path().string() + ":" + std::getenv("PATH");
    const ScopedEnvironment environment({{"PATH", path.c_str()}});

    sdl::GameWindow window(Options("Intro", 1));
    // What a shell would take apart or run.
    const std::string url = "https://example.com/a?b=1&c=$(touch${IFS}x);d=`id`|e'f\"g";
    ASSERT_TRUE(engine::OpenUrl(url));
    const int fd = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    pollfd ready{fd, POLLIN, 0};
    ASSERT_EQ(poll(&ready, 1, 20000), 1) << "the opener never ran";
    std::string seen;
    char buffer[512];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        seen.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    EXPECT_EQ(seen, "1|" + url);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "x"));
}

}  // namespace
