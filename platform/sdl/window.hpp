#pragma once

#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "app/options.hpp"
#include "app/session.hpp"

namespace engine {
class World;
}

namespace script {
class Player;
}

namespace sdl {

// Plays the game in a window until the player closes it or the game quits. With --screenshot it
// plays --at seconds at the fixed step instead, saves the picture and ends (no display needed).
// With --script the script's input lines come in as the player's input, its frame lines set the
// steps of the frames they run, and after its end the game goes on as usual. Returns the process
// exit code.
int RunWindow(const app::Options& options);

// The game in a window: SDL's renderer draws the scene tree, fingers and the mouse are the
// engine's touches, SDL2_mixer plays the audio sources. The main loop (or a test) runs it one frame
// at a time.
class GameWindow {
  public:
    // Opens the window, its renderer and the sound device, reads the art and the font, and starts
    // the game's session (seed, preference store, first scene). Throws app::RunError for a missing
    // or unreadable asset, app::DeviceError when no window opens, and the engine's scene and data
    // errors.
    explicit GameWindow(const app::Options& options);
    ~GameWindow();
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    app::GameSession& session();
    engine::World& world();

    // Takes the window's events and then `scripted` (a played script's input) as this frame's
    // input, runs one frame of `dt` seconds (drawing it) and presents it. With `screenshot`, the
    // frame's picture is saved there as PNG too.
    void Frame(double dt, std::span<const app::InputEvent> scripted = {},
               const std::filesystem::path* screenshot = nullptr);
    void Frame(double dt, const std::filesystem::path* screenshot) { Frame(dt, {}, screenshot); }
    // Draws the world as it stands, without running a frame, and saves the picture.
    void SaveStill(const std::filesystem::path& file);

    // A script played in the window: its clicks go into the recording too.
    void Follow(script::Player& player);
    // Ends the game as closing the window does.
    void Quit();

    // The player closed the window or the game quit: no more frames.
    bool closed() const;
    // Minimised: the loop only waits for the window to come back.
    bool minimised() const;
    // Presenting waits for the display; otherwise the loop paces itself.
    bool vsync() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace sdl
