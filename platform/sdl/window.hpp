#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/headless/runner.hpp"
#include "platform/sdl/touch_router.hpp"

namespace engine {
class World;
}

namespace sdl {

// Plays the game in a window until the player closes it or the game quits. With --screenshot it
// plays --at seconds at the fixed step instead, saves the picture and ends (no display needed).
// With --script the script's input lines come in as the player's input, its frame lines set the
// steps of the frames they run, and after its end the game goes on as usual. Returns the process
// exit code.
int RunWindow(const headless::Options& options);

// The game in a window: SDL's renderer draws the scene tree, fingers and the mouse are the
// engine's touches, SDL2_mixer plays the audio sources. The main loop (or a test) runs it one frame
// at a time.
class GameWindow {
  public:
    // Opens the window, its renderer and the sound device, reads the art and the font, and starts
    // the game as the headless runner does (seed, preference store, first scene). Throws
    // headless::RunError for a missing or unreadable asset, and the engine's scene and data errors.
    explicit GameWindow(const headless::Options& options);
    ~GameWindow();
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    engine::World& world();

    // Takes the window's events as this frame's input, runs one frame of `dt` seconds (drawing
    // it) and presents it. With `screenshot`, the frame's picture is saved there as PNG too.
    void Frame(double dt, const std::filesystem::path* screenshot = nullptr);
    // Draws the world as it stands, without running a frame, and saves the picture.
    void SaveStill(const std::filesystem::path& file);

    // Input for the next frame, as if the player gave it (the lines of a played script).
    void QueueInput(const InputEvent& event);
    // Presses the UI button of the object at a script PATH at once, between frames, as the
    // runner's `click` does. False when there is no such object or it has no button.
    bool Click(const std::string& path);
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
