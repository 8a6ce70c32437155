#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <vector>

#include "platform/headless/script.hpp"
#include "platform/sdl/touch_router.hpp"

namespace sdl {

class GameWindow;

// Plays a headless-runner script in the window: its input lines (touch, tap, tap-object, click,
// back, app-pause, app-resume) come in as the player's input would, in the frame the runner
// would apply them, and its frame lines (frames, step, seconds) give the steps of the frames
// they run. `quit` ends the game. Lines that only make sense headless (dump, prefs, pref, clock,
// call, set) are script errors.
class ScriptPlayer {
  public:
    // `dt` is the step of `frames` and `seconds`.
    ScriptPlayer(std::istream& in, double dt) : reader_(in), dt_(dt) {}

    // Applies the lines before the next frame and returns that frame's step; nullopt once the
    // script is over. Throws headless::ScriptError for a bad line.
    std::optional<double> Next(GameWindow& window);

  private:
    void Apply(const headless::ScriptLine& line, GameWindow& window);
    void TapAt(GameWindow& window, engine::Vec2 position);

    headless::ScriptReader reader_;
    double dt_;
    std::int64_t framesLeft_ = 0;
    double step_ = 0;
    bool over_ = false;
    // Releases of taps, for the frame after their press.
    std::vector<InputEvent> releases_;
};

}  // namespace sdl
