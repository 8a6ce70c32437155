/*
 * Feeds a window's loop from a script, one frame step for each call of Next(). Lines are read only
 * once the frames of the last frame line have run, and input lines queue their events on the
 * window, so whatever stands between two frame lines lands in the frame that follows. A tap's
 * release waits in releases_ for the next call, which keeps press and release in separate frames.
 */
#include "platform/sdl/script_player.hpp"

#include <cmath>
#include <type_traits>

#include "engine/core/world.hpp"
#include "engine/ui/ui.hpp"
#include "platform/headless/boot.hpp"
#include "platform/sdl/window.hpp"

namespace sdl {

using headless::ScriptError;

std::optional<double> ScriptPlayer::Next(GameWindow& window) {
    for (const auto& release : releases_)
        window.QueueInput(release);
    releases_.clear();
    // A line that asks for no frames, such as `frames 0`, leaves the count at zero, and reading
    // goes on with the next line.
    while (framesLeft_ == 0) {
        // Reached after `quit` too: Apply leaves the count at zero, so the lines after it are
        // never read.
        if (over_) return std::nullopt;
        const auto line = reader_.Next();
        if (!line) {
            over_ = true;
            return std::nullopt;
        }
        Apply(*line, window);
    }
    --framesLeft_;
    return step_;
}

void ScriptPlayer::TapAt(GameWindow& window, engine::Vec2 position) {
    window.QueueInput({InputEvent::Kind::TouchDown, 0, position});
    releases_.push_back({InputEvent::Kind::TouchUp, 0, {}});
}

void ScriptPlayer::Apply(const headless::ScriptLine& line, GameWindow& window) {
    using Kind = InputEvent::Kind;
    std::visit(
        [&](const auto& c) {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, headless::Frames>) {
                framesLeft_ = c.count;
                step_ = dt_;
            } else if constexpr (std::is_same_v<C, headless::Step>) {
                framesLeft_ = 1;
                step_ = c.dt;
            } else if constexpr (std::is_same_v<C, headless::Seconds>) {
                // Part of a frame counts as a whole one: with dt_ 0.02, 0.05 s is 2.5 steps and
                // runs 3 frames. Taking off 1e-9 stops rounding error from adding a frame, so
                // 3.0000000000000004 stays 3. dt_ must be above zero.
                framesLeft_ = static_cast<std::int64_t>(std::ceil(c.seconds / dt_ - 1e-9));
                step_ = dt_;
            } else if constexpr (std::is_same_v<C, headless::Touch>) {
                const Kind kind = c.action == headless::TouchAction::Down   ? Kind::TouchDown
                                  : c.action == headless::TouchAction::Move ? Kind::TouchMove
                                                                            : Kind::TouchUp;
                window.QueueInput({kind, c.index, {c.x, c.y}});
            } else if constexpr (std::is_same_v<C, headless::Tap>) {
                TapAt(window, {c.x, c.y});
            } else if constexpr (std::is_same_v<C, headless::TapObject>) {
                // Looked up as the line is applied, so the tap aims at where the object stands
                // after the frames already run.
                auto* object = headless::FindByPath(window.world(), c.path);
                if (!object)
                    throw ScriptError(line.number, "no object at path '" + c.path + "'", line.text);
                auto* camera = engine::Camera::main();
                if (!camera)
                    throw ScriptError(line.number, "no main camera to tap through", line.text);
                const auto screen = camera->WorldToScreenPoint(object->position());
                TapAt(window, {screen.x, screen.y});
            } else if constexpr (std::is_same_v<C, headless::Click>) {
                if (!window.Click(c.path))
                    throw ScriptError(line.number, "no button at path '" + c.path + "'", line.text);
            } else if constexpr (std::is_same_v<C, headless::Back>) {
                window.QueueInput({Kind::Back, 0, {}});
            } else if constexpr (std::is_same_v<C, headless::AppPause>) {
                window.QueueInput({Kind::Pause, 0, {}});
            } else if constexpr (std::is_same_v<C, headless::AppResume>) {
                window.QueueInput({Kind::Resume, 0, {}});
            } else if constexpr (std::is_same_v<C, headless::Quit>) {
                window.Quit();
                over_ = true;
            } else {
                // Catches every command type without a branch above, so a type newly added to the
                // variant still compiles and fails here when a script uses it.
                throw ScriptError(line.number, "this line goes with --headless", line.text);
            }
        },
        line.command);
}

}  // namespace sdl
