#pragma once

// The script language every backend plays: one command a line. Tests and tools write these scripts
// by hand, so every mistake is reported with its line number and the line itself. What each line
// does, and when, is the player's (platform/script/player.hpp).

#include <istream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/run_errors.hpp"

namespace script {

// The longest frame step a `step` line may ask for (a window's frames are at most 1/3 s), and the
// longest run a `seconds` line may ask for (about 11 days of game time).
inline constexpr double kMaxStepSeconds = 1.0;
inline constexpr double kMaxRunSeconds = 1e6;

// `frames N`: run N frames.
struct Frames {
    int count = 0;
    bool operator==(const Frames&) const = default;
};

// `step DT`: one frame whose unscaled step is DT seconds; the frames after it keep the run's own
// step (replays of recorded play use it).
struct Step {
    double dt = 0.0;
    bool operator==(const Step&) const = default;
};

// `seconds S`: run frames of the run's own step until S seconds of unscaled time have passed (the
// last frame may end past S; the time scale does not change the count).
struct Seconds {
    double seconds = 0.0;
    bool operator==(const Seconds&) const = default;
};

enum class TouchAction { Down, Move, Up };

// `touch I down X Y`, `touch I move X Y`, `touch I up`: one finger, in screen pixels.
struct Touch {
    int index = 0;
    TouchAction action = TouchAction::Down;
    float x = 0.0f;  // 0 for Up
    float y = 0.0f;  // 0 for Up
    bool operator==(const Touch&) const = default;
};

// `tap X Y`: down and up at one screen point.
struct Tap {
    float x = 0.0f;
    float y = 0.0f;
    bool operator==(const Tap&) const = default;
};

// `tap-object PATH`: tap the screen at the centre of the object's collider (its offset included),
// or at the object's place when it has none.
struct TapObject {
    std::string path;
    bool operator==(const TapObject&) const = default;
};

// `click PATH`: press a UI button, as a pointer at its centre would.
struct Click {
    std::string path;
    bool operator==(const Click&) const = default;
};

// `back`: the hardware back button.
struct Back {
    bool operator==(const Back&) const = default;
};

// `app-pause`, `app-resume`: the app goes to and comes back from the background.
struct AppPause {
    bool operator==(const AppPause&) const = default;
};
struct AppResume {
    bool operator==(const AppResume&) const = default;
};

// `dump [PATH]`: print the scene, or the subtree under PATH.
struct Dump {
    std::optional<std::string> path;
    bool operator==(const Dump&) const = default;
};

// `prefs`: print the stored preferences.
struct Prefs {
    bool operator==(const Prefs&) const = default;
};

enum class PrefKind { Int, Float, String };

// `pref KEY int|float|string VALUE`. The value is a JSON integer (32 bits), number (held as a
// floating-point number even when written as `1`) or string.
struct Pref {
    std::string key;
    PrefKind kind = PrefKind::Int;
    nlohmann::json value;
    bool operator==(const Pref&) const = default;
};

// `clock YYYY-MM-DDTHH:MM:SS[.fff]`: set the wall clock the game sees; the text is kept as written.
struct Clock {
    std::string when;
    bool operator==(const Clock&) const = default;
};

// `call PATH Type.Operation [ARG ...]`: each ARG is one JSON value.
struct Call {
    std::string path;  // "-" for class-wide
    std::string type;
    std::string operation;
    std::vector<nlohmann::json> args;
    bool operator==(const Call&) const = default;
};

// `set PATH Type.field JSON`.
struct Set {
    std::string path;
    std::string type;
    std::string field;
    nlohmann::json value;
    bool operator==(const Set&) const = default;
};

// `quit`: end the run as the app's quit does.
struct Quit {
    bool operator==(const Quit&) const = default;
};

using Command = std::variant<Frames, Step, Seconds, Touch, Tap, TapObject, Click, Back, AppPause,
                             AppResume, Dump, Prefs, Pref, Clock, Call, Set, Quit>;

struct ScriptLine {
    int number = 0;    // 1-based, counting blank and comment lines
    std::string text;  // without the line end
    Command command;
};

// what() reads `script line N: <what is wrong>: <the line>`.
class ScriptError : public app::RunError {
  public:
    ScriptError(int line_number, const std::string& problem, std::string_view text);
    int line;
};

// Object paths are written `Canvas/PopUps/PopUpRate`, `#12` (an object id), or in double quotes
// when a name holds a space. Commands keep the path as written, quotes removed and escapes
// resolved. Splits at every `/`; an empty path gives no names.
std::vector<std::string> SplitPath(std::string_view path);

// nullopt for a blank line or a comment (first non-blank character `#`). Throws ScriptError.
std::optional<ScriptLine> ParseScriptLine(std::string_view text, int number);

// Reads a script one line at a time and never past the line it returns, so that a runner fed from a
// pipe acts on each command as soon as its line arrives. Takes `\n` and `\r\n` line ends and a last
// line without one. Next() throws ScriptError for a bad line; the line is consumed, so reading can
// go on with the following line.
class ScriptReader {
  public:
    // The longest line a script may hold.
    static constexpr std::size_t kMaxLineBytes = 1 << 20;

    explicit ScriptReader(std::istream& in);
    // nullopt at the end of the stream; throws ScriptError for a line longer than kMaxLineBytes.
    std::optional<ScriptLine> Next();

  private:
    bool ReadLine(std::string& text);

    std::istream& in_;
    int number_ = 0;
};

}  // namespace script
