/*
 * Writes a play session as a script that the player can run again. The constructor writes a header
 * of `#` comments and `pref` lines; after that, input and clicks become lines as they come, and
 * Step() closes the frame. A frame's input must therefore be written before its Step(), because
 * the script gives input lines to the next frame that runs. Touch positions pass through a scale
 * that SetScreen() keeps up to date.
 */
#include "platform/script/recorder.hpp"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <variant>

#include "engine/core/charconv.hpp"
#include "engine/prefs/pref_store.hpp"

namespace script {

namespace {

// Frames written between two flushes: a crash loses at most about a second of play.
constexpr int kFlushEvery = 60;

}  // namespace

// Opening with "w" empties an existing file of that name. The lines starting with `#` are for a
// reader and are skipped when the script is parsed.
Recorder::Recorder(const std::filesystem::path& file, const app::Options& options,
                   engine::Screen screen, const engine::PrefStore* prefs)
    : out_(std::fopen(file.c_str(), "w")), first_(screen) {
    if (!out_) throw app::LaunchError("can't write the recording " + file.string());
    std::fprintf(out_, "# Pufterin, played in a %d x %d window.\n", screen.width, screen.height);
    std::fprintf(out_, "# Replay: pufterin --headless --seed %u --screen %dx%d", options.seed,
                 screen.width, screen.height);
    if (options.scene)
        std::fprintf(out_, " --scene %s", nlohmann::json(*options.scene).dump().c_str());
    std::fprintf(out_, " --script %s\n", file.filename().c_str());
    if (prefs) {
        std::fprintf(out_, "# The preferences the game started with:\n");
        for (const auto& [key, value] : prefs->Values()) {
            // Written as a JSON string so that spaces, quotes and control characters in a key
            // survive; ParsePref() unquotes it.
            const std::string name = nlohmann::json(key).dump();
            std::visit(
                [&](const auto& v) {
                    using V = std::decay_t<decltype(v)>;
                    if constexpr (std::is_same_v<V, std::int32_t>) {
                        std::fprintf(out_, "pref %s int %d\n", name.c_str(), v);
                    } else if constexpr (std::is_same_v<V, float>) {
                        // Infinity and NaN are left out, as a `pref` line has no form for them.
                        // Nine significant digits are enough to read back the same float.
                        if (std::isfinite(v))
                            std::fprintf(out_, "pref %s float %.9g\n", name.c_str(),
                                         static_cast<double>(v));
                    } else {
                        std::fprintf(out_, "pref %s string %s\n", name.c_str(),
                                     nlohmann::json(v).dump().c_str());
                    }
                },
                value);
        }
    }
    // Puts the header on disk before play starts.
    std::fflush(out_);
}

Recorder::~Recorder() {
    if (out_) std::fclose(out_);
}

// If recording began 800 wide and the window is now 1600, the factor is 0.5 and a touch at x 1000
// is written as 500. A size of zero or less gives 1 instead of a division by zero.
void Recorder::SetScreen(engine::Screen screen) {
    scaleX_ = screen.width > 0 ? static_cast<float>(first_.width) / static_cast<float>(screen.width)
                               : 1.0f;
    scaleY_ = screen.height > 0
                  ? static_cast<float>(first_.height) / static_cast<float>(screen.height)
                  : 1.0f;
}

// The new size becomes the reference as well as the current size, so later touches are written
// unscaled until the next resize.
void Recorder::SetReplayScreen(engine::Screen screen) {
    first_.width = screen.width;
    first_.height = screen.height;
    SetScreen(screen);
}

void Recorder::Click(const std::string& path) {
    // A path with a space in one of its names goes in double quotes.
    const bool quote = path.find_first_of(" \t\"") != std::string::npos;
    // The temporary string behind c_str() lives until the end of the full expression, so it
    // outlasts the fprintf call.
    std::fprintf(out_, "click %s\n", quote ? nlohmann::json(path).dump().c_str() : path.c_str());
}

void Recorder::Input(const app::InputEvent& event) {
    const double x = static_cast<double>(event.position.x * scaleX_);
    const double y = static_cast<double>(event.position.y * scaleY_);
    switch (event.kind) {
        case app::InputEvent::Kind::TouchDown:
            std::fprintf(out_, "touch %d down %.9g %.9g\n", event.index, x, y);
            break;
        case app::InputEvent::Kind::TouchMove:
            std::fprintf(out_, "touch %d move %.9g %.9g\n", event.index, x, y);
            break;
        case app::InputEvent::Kind::TouchUp:
            std::fprintf(out_, "touch %d up\n", event.index);
            break;
        case app::InputEvent::Kind::Back:
        case app::InputEvent::Kind::BackDown:
            // A script's press comes up in the next frame: a longer hold replays as a short one.
            std::fputs("back\n", out_);
            break;
        // Nothing to write: the `back` line already brings its own release.
        case app::InputEvent::Kind::BackUp:
            break;
        case app::InputEvent::Kind::Pause:
            std::fputs("app-pause\n", out_);
            break;
        case app::InputEvent::Kind::Resume:
            std::fputs("app-resume\n", out_);
            break;
    }
}

void Recorder::Step(double dt) {
    // The shortest text that reads back as the same double: the replay's frame is this frame.
    char text[32];
    // One byte is held back for the terminator, which is not written by the conversion.
    const auto end = engine::ShortestChars(text, text + sizeof text - 1, dt).ptr;
    *end = '\0';
    std::fprintf(out_, "step %s\n", text);
    if (++unflushed_ >= kFlushEvery) {
        std::fflush(out_);
        unflushed_ = 0;
    }
}

// Flushed at once, so the last frames don't wait for the destructor.
void Recorder::Quit() {
    std::fputs("quit\n", out_);
    std::fflush(out_);
}

}  // namespace script
