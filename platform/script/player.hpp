#pragma once

#include <cstdint>
#include <fstream>
#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "app/session.hpp"
#include "platform/script/script.hpp"

namespace engine {
class GameObject;
class World;
}  // namespace engine

namespace script {

class Trace;

// One frame a script asks for: its unscaled step and its input.
struct Frame {
    double dt = 0;
    std::vector<app::InputEvent> input;
};

// Plays a script against a game session, the same way in every backend. Each line means this:
//
// - `frames N` runs N frames of the run's step (--dt); `step DT` runs one frame of DT seconds;
//   `seconds S` runs frames of the run's step until S seconds of unscaled time have passed (the
//   number of frames is S / dt rounded up). Only these three run frames.
// - Input lines (`touch`, `tap`, `tap-object`, `click`... see below, `back`, `app-pause`,
//   `app-resume`) go into the next frame that runs; a tap's release goes into the frame after its
//   press, and the back key's release too (the session does that).
// - State lines (`pref`, `clock`, `set`) are checked at once and take effect just before the next
//   frame that runs.
// - `click` presses the button at once, between frames, as a pointer at the button's centre
//   would: nothing happens when something drawn over it takes that pointer (a loading screen's
//   block, a picture over the button) or the button can't be pressed.
// - `call`, `dump` and `prefs` act at once, between frames; `dump` and `prefs` write to the trace
//   and are errors without one.
// - `quit` is the app's quit (GameSession::Quit): nothing runs after it.
//
// A backend asks for the next frame, runs it with its own input added, and asks again:
//
//     while (auto frame = player.Next()) session.Advance(frame->input, frame->dt);
class Player {
  public:
    // `trace` (null for none) gets the call results, dumps, the store's contents and the quit;
    // `dt` is the step of `frames` and `seconds`.
    Player(std::istream& in, app::GameSession& session, Trace* trace, double dt);

    // Applies the lines up to the next frame and returns that frame; nullopt once the script is
    // over or the game has quit (the quit is traced then). Throws ScriptError for a bad line.
    std::optional<Frame> Next();
    // Once Next() has said the script is over: the input its last lines left for a frame that the
    // script no longer runs (the releases of its last taps, input after its last frame line). A
    // backend that plays on after the script gives it to its next frame.
    const std::vector<app::InputEvent>& leftover() const { return input_; }

    // Called for each `click` that reached its button, with the path as written (a recorder
    // writes it down).
    std::function<void(const std::string& path)> clicked;

  private:
    bool Over();
    void Apply(ScriptLine& line);
    void Do(const Frames& c, const ScriptLine& line);
    void Do(const Step& c, const ScriptLine& line);
    void Do(const Seconds& c, const ScriptLine& line);
    void Do(const Touch& c, const ScriptLine& line);
    void Do(const Tap& c, const ScriptLine& line);
    void Do(const TapObject& c, const ScriptLine& line);
    void Do(const Click& c, const ScriptLine& line);
    void Do(const Back& c, const ScriptLine& line);
    void Do(const AppPause& c, const ScriptLine& line);
    void Do(const AppResume& c, const ScriptLine& line);
    void Do(const Dump& c, const ScriptLine& line);
    void Do(const Prefs& c, const ScriptLine& line);
    void Do(const Pref& c, const ScriptLine& line);
    void Do(const Clock& c, const ScriptLine& line);
    void Do(const Call& c, const ScriptLine& line);
    void Do(Set& c, const ScriptLine& line);
    void Do(const Quit& c, const ScriptLine& line);

    void TapAt(engine::Vec2 screen);
    Trace& NeedTrace(const ScriptLine& line);
    engine::GameObject* Resolve(const std::string& path, const ScriptLine& line) const;
    class PathRefs;

    ScriptReader reader_;
    app::GameSession& session_;
    Trace* trace_;
    double dt_;
    std::int64_t framesLeft_ = 0;
    double step_ = 0;
    bool over_ = false;
    bool quitTraced_ = false;
    // The next frame's input, and the releases of taps for the frame after it.
    std::vector<app::InputEvent> input_;
    std::vector<app::InputEvent> releases_;
    // State lines, applied just before the next frame.
    std::vector<std::function<void()>> pendingState_;
};

}  // namespace script
