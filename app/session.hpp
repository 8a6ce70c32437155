#pragma once

// The game session: what every backend (headless, window, browser) gets from the app. A backend
// makes one session, then advances it one frame at a time with that frame's input and step; it
// never registers a game type nor knows a game component.
//
//     app::GameSession session(options, platform);   // the world, the device, every type
//     session.Start();                                // the store, app-wide objects, first scene
//     while (!session.over()) session.Advance(input, dt);
//
// The session owns the device, the preference store and the world, and destroys them in that
// order's reverse: the world first, so that the scene's destroy hooks still reach the store, the
// wall clock and whatever the platform lent.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "app/device.hpp"
#include "app/launch.hpp"
#include "app/options.hpp"
#include "app/run_errors.hpp"
#include "engine/core/math.hpp"
#include "engine/core/world.hpp"
#include "engine/prefs/pref_store.hpp"

namespace engine {
class AudioBackend;
class UrlOpener;
}  // namespace engine

namespace app {

// One input change for the coming frame, as the engine and the scripts know it.
struct InputEvent {
    // Back: a press of the back key released in the next frame (a script's, a page's).
    // BackDown and BackUp: the key itself, as a window sees it go down and come up.
    enum class Kind { TouchDown, TouchMove, TouchUp, Back, BackDown, BackUp, Pause, Resume };
    Kind kind;
    int index = 0;            // touches
    engine::Vec2 position{};  // down and move, in screen pixels
};

// What a backend lends a session; everything in it outlives the session.
struct Platform {
    // Plays the audio sources; null keeps only their state (headless).
    engine::AudioBackend* audio = nullptr;
    // Opens the links the game opens.
    engine::UrlOpener* urlOpener = nullptr;
    // The device culture when --locale names none (headless: the invariant culture).
    engine::CultureFormats culture;
    // Where the preference store lives.
    std::filesystem::path prefsFile;
    // The screen in pixels at the start (the window changes it later through world().screen()).
    engine::Screen screen;
    // The debug log's lines; null leaves the log off.
    std::function<void(const std::string&)> log;
    // Every write to the store, from the first scene on.
    engine::PrefStore::ChangeListener prefChanged;
    // Each scene as it is loaded, the first one included.
    std::function<void(const std::string& name, int index)> sceneLoaded;
};

class GameSession {
  public:
    // Makes the world and the device, registers every component type and prepares the world
    // (seed, cross-promotion addresses, network polling). Nothing of the game runs yet. The
    // options must have passed RequireUsableDevice.
    GameSession(const Options& options, Platform platform);
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    // Opens the preference store, creates the app-wide objects and loads the first scene (--scene,
    // or build index 0). Throws RunError for an unknown scene name and the engine's data and scene
    // errors.
    void Start();

    // Runs one frame of `dt` seconds of unscaled time with `input` as that frame's input. The
    // back key goes up in the frame after its press. Does nothing once the session is over.
    void Advance(std::span<const InputEvent> input, double dt);

    // The app's quit, as the player quitting it: the game is asked to quit and no frame runs
    // after it. The scene is torn down with the session, quit asked for, so that everything the
    // game does on the way out (the daily rewards' leave time) reaches the store.
    void Quit();
    // The game quit (its own quit, or Quit()): no more frames.
    bool over() const { return over_; }

    // The frame the game is in: inside a frame, its own number (the first frame is 1); between
    // frames, the last one run.
    std::int64_t frameNumber() const;

    engine::World& world() { return world_; }
    const engine::World& world() const { return world_; }
    // Null before Start().
    engine::PrefStore* prefs() { return prefs_.get(); }
    Device& device() { return *device_; }
    const Options& options() const { return options_; }

  private:
    Options options_;
    Platform platform_;
    bool inFrame_ = false;
    bool over_ = false;
    bool backUpNext_ = false;
    // The platform's opener, with the store's web page for store links it can't open.
    StoreLinkOpener links_;
    std::optional<Device> device_;
    std::unique_ptr<engine::PrefStore> prefs_;
    // Last, so that it goes first: the scene's destroy hooks still reach the store, the device
    // and what the platform lent.
    engine::World world_;
};

}  // namespace app
