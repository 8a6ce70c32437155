#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/options.hpp"
#include "app/session.hpp"
#include "engine/core/world.hpp"

namespace engine {
class PrefStore;
}

namespace script {

// Writes the player's input as a script: each frame's input lines, then the
// frame as `step DT` with its real step, so that the runner plays the same game frame for frame.
// The header says how to replay it and stages the preferences the game started with.
class Recorder {
  public:
    // Throws app::LaunchError when the file can't be written.
    Recorder(const std::filesystem::path& file, const app::Options& options, engine::Screen screen,
             const engine::PrefStore* prefs);
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Touches are written in the pixels of the screen the recording began with, so that a replay
    // at that size sees them where the player did after a resize.
    void SetScreen(engine::Screen screen);
    // The game asked for a resolution: the replay's screen has that size from now on.
    void SetReplayScreen(engine::Screen screen);
    void Input(const app::InputEvent& event);
    // A script's `click PATH`, written as it came.
    void Click(const std::string& path);
    void Step(double dt);
    void Quit();

  private:
    std::FILE* out_ = nullptr;
    engine::Screen first_;
    float scaleX_ = 1, scaleY_ = 1;
    int unflushed_ = 0;
};

}  // namespace script
