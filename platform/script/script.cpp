/*
 * Reads a script from a stream and turns it into checked commands, one line at a time.
 * ScriptReader::Next() pulls a raw line, counts it and passes it to ParseScriptLine(), which drops
 * blank and comment lines and lets a LineParser work through the rest from left to right. Syntax,
 * number ranges and dates are settled here, so the code that plays a command can rely on them;
 * whether an object, type or field exists is left to the player. A bad line is thrown as a
 * ScriptError that carries its number.
 */
#include "platform/script/script.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <tuple>
#include <utility>

#include "engine/core/charconv.hpp"
#include "engine/data/json_text.hpp"

namespace script {

ScriptError::ScriptError(int line_number, const std::string& problem, std::string_view text)
    : app::RunError("script line " + std::to_string(line_number) + ": " + problem + ": " +
                    std::string(text)),
      line(line_number) {}

// Empty names are kept so that a caller can refuse them: "A//B" gives "A", "" and "B", and "A/"
// gives "A" and "". Only an empty path gives an empty list.
std::vector<std::string> SplitPath(std::string_view path) {
    std::vector<std::string> names;
    if (path.empty()) return names;
    while (true) {
        const std::size_t slash = path.find('/');
        // On the last name `slash` is npos, and substr then takes all that is left.
        names.emplace_back(path.substr(0, slash));
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return names;
}

namespace {

// No '\n' here, as ReadLine() has already taken it off; '\r' counts as blank so that it never ends
// up in a word.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsIdentifier(std::string_view s) {
    if (s.empty() || IsDigit(s.front())) return false;
    for (const char c : s) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        if (!letter && !IsDigit(c)) return false;
    }
    return true;
}

// The whole text must be the number: "12x" stops short of the end and is refused, as is a leading
// '+' or a value too big for long long.
std::optional<long long> ToInt(std::string_view s) {
    long long value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
    return value;
}

// Finite numbers only: from_chars would also take "inf" and "nan".
std::optional<double> ToNumber(std::string_view s) {
    double value = 0.0;
    const auto [end, ec] = engine::NumberFromChars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc{} || end != s.data() + s.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// A JSON value, or a discarded one when the text is none. Throws JsonTooDeep for JSON nested
// deeper than the game takes anywhere (a value that deep would overflow the stack when copied).
struct JsonTooDeep {};
nlohmann::json ToJson(std::string_view s) {
    try {
        return engine::ParseJson(s);
    } catch (const nlohmann::json::out_of_range&) {
        throw JsonTooDeep{};
    } catch (const nlohmann::json::exception&) {
        // A discarded value instead of an exception lets each caller word its own message around
        // the raw text.
        return nlohmann::json(nlohmann::json::value_t::discarded);
    }
}

// `month` must be 1 to 12, since it indexes the table. By the leap rule 2000 and 2024 have a 29
// February and 1900 has none.
int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// YYYY-MM-DDTHH:MM:SS with optional fractional seconds. Returns the problem, or empty when valid.
std::string ClockProblem(std::string_view s) {
    const std::string form =
        "clock must be YYYY-MM-DDTHH:MM:SS, optionally with fractional seconds, not '" +
        std::string(s) + "'";
    // A 'd' stands for any digit, and each other character, the 'T' included, must match itself.
    // Checking the length first keeps the loop inside the text.
    static constexpr std::string_view kPattern = "dddd-dd-ddTdd:dd:dd";
    if (s.size() < kPattern.size()) return form;
    for (std::size_t i = 0; i < kPattern.size(); ++i) {
        if (kPattern[i] == 'd' ? !IsDigit(s[i]) : s[i] != kPattern[i]) return form;
    }
    if (s.size() > kPattern.size()) {
        const std::string_view fraction = s.substr(kPattern.size());
        // What follows the seconds must be a point and at least one digit: ".5" passes, while "."
        // and "Z" don't.
        if (fraction.size() < 2 || fraction.front() != '.') return form;
        for (const char c : fraction.substr(1)) {
            if (!IsDigit(c)) return form;
        }
    }
    // Needs no checks of its own, because the pattern has already shown that these places hold
    // digits. For "2024-02-29T08:30:00" field(5, 2) gives 2.
    const auto field = [s](std::size_t at, std::size_t width) {
        int value = 0;
        for (std::size_t i = at; i < at + width; ++i)
            value = value * 10 + (s[i] - '0');
        return value;
    };
    const int year = field(0, 4), month = field(5, 2), day = field(8, 2);
    const int hour = field(11, 2), minute = field(14, 2), second = field(17, 2);
    // The month is tested before DaysInMonth() is called, and the short circuit keeps a month of 0
    // or 13 away from its table. Hour 24 and second 60 are refused.
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 ||
        minute > 59 || second > 59) {
        return "clock has no such date or time: '" + std::string(s) + "'";
    }
    return {};
}

std::string Quote(std::string_view s) {
    return "'" + std::string(s) + "'";
}

// The start of a line for a message, with what is no printable ASCII shown as '?'.
std::string Printable(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // Works byte by byte, so one character of several UTF-8 bytes becomes several '?'. Bytes
        // above 127 fail one of the two tests whether char is signed or not.
        if (c < ' ' || c > '~') c = '?';
    }
    return out;
}

// A limit for a message: 1000000, not 1e+06.
std::string Number(double value) {
    char text[32];
    const auto end = engine::FixedChars(text, text + sizeof text, value).ptr;
    // The characters are not terminated, so the end pointer gives the length.
    return std::string(text, end);
}

// Reads one line from left to right. Every Fail names the line.
class LineParser {
  public:
    // Holds a view, so the text must outlive the parser; the commands it returns own copies of
    // what they need.
    LineParser(std::string_view text, int number) : text_(text), number_(number) {}

    // The first word picks the form of the rest. Each branch ends in Finish(), which refuses
    // leftovers, except ParseCall(), which reads to the end of the line itself.
    Command Parse() {
        const std::string_view keyword = Word();
        if (keyword == "frames") return ParseFrames();
        if (keyword == "step") return ParseStep();
        if (keyword == "seconds") return ParseSeconds();
        if (keyword == "touch") return ParseTouch();
        if (keyword == "tap") {
            Tap tap;
            tap.x = Coordinate("x");
            tap.y = Coordinate("y");
            return Finish(tap);
        }
        if (keyword == "tap-object") return Finish(TapObject{Path("object path", false)});
        if (keyword == "click") return Finish(Click{Path("object path", false)});
        if (keyword == "back") return Finish(Back{});
        if (keyword == "app-pause") return Finish(AppPause{});
        if (keyword == "app-resume") return Finish(AppResume{});
        if (keyword == "dump") {
            Dump dump;
            // The path is optional; without it the dump covers the whole scene.
            if (!AtEnd()) dump.path = Path("object path", false);
            return Finish(std::move(dump));
        }
        if (keyword == "prefs") return Finish(Prefs{});
        if (keyword == "pref") return ParsePref();
        if (keyword == "clock") {
            const std::string_view when = Need("date and time");
            if (std::string problem = ClockProblem(when); !problem.empty()) Fail(problem);
            return Finish(Clock{std::string(when)});
        }
        if (keyword == "call") return ParseCall();
        if (keyword == "set") return ParseSet();
        if (keyword == "quit") return Finish(Quit{});
        Fail("unknown command " + Quote(keyword));
    }

  private:
    // [[noreturn]] lets the callers use an optional right after its check, and lets Parse() end
    // without a return.
    [[noreturn]] void Fail(const std::string& problem) const {
        throw ScriptError(number_, problem, text_);
    }

    // Not just a question: it also moves pos_ past blanks. After it returns false, text_[pos_] is
    // a valid non-blank character, which callers read directly.
    bool AtEnd() {
        while (pos_ < text_.size() && IsSpace(text_[pos_]))
            ++pos_;
        return pos_ == text_.size();
    }

    // The next run of non-blank characters, quotes and all.
    std::string_view Word() {
        // Called for its skipping alone; at the end of the line the word comes out empty.
        AtEnd();
        const std::size_t start = pos_;
        while (pos_ < text_.size() && !IsSpace(text_[pos_]))
            ++pos_;
        return text_.substr(start, pos_ - start);
    }

    std::string_view Need(const std::string& what) {
        if (AtEnd()) Fail("missing " + what);
        return Word();
    }

    // Rejects what is left over, so `back now` is an error and not a `back` with the rest ignored.
    template <typename T>
    Command Finish(T command) {
        if (!AtEnd()) Fail("unexpected " + Quote(text_.substr(pos_)) + " after the command");
        return command;
    }

    // A value must end at a blank or the end of the line, so `[1]x` or `"a"b` is not taken apart.
    void EndOfToken(std::size_t start) {
        if (pos_ < text_.size() && !IsSpace(text_[pos_])) {
            Fail("expected a space after " + Quote(text_.substr(start, pos_ - start)));
        }
    }

    // pos_ is on an opening quote; moves past the closing one.
    void SkipString() {
        const std::size_t start = pos_;
        for (++pos_; pos_ < text_.size(); ++pos_) {
            if (text_[pos_] == '\\') {
                // Steps over the escaped character, so \" doesn't close the string. A backslash at
                // the very end runs off the text and leads to the unterminated error.
                ++pos_;
            } else if (text_[pos_] == '"') {
                ++pos_;
                return;
            }
        }
        Fail("unterminated string " + Quote(text_.substr(start)));
    }

    // A double-quoted string with JSON escapes, returned unquoted.
    std::string QuotedString() {
        const std::size_t start = pos_;
        SkipString();
        EndOfToken(start);
        // The quotes stay in the raw text, because the JSON parser needs them to see a string.
        const std::string_view raw = text_.substr(start, pos_ - start);
        const nlohmann::json parsed = ToJson(raw);
        if (!parsed.is_string()) Fail("bad string " + Quote(raw));
        return parsed.get<std::string>();
    }

    // The text of one complete JSON value: strings and brackets are matched so that spaces inside
    // them stay in the value; anything else runs to the next blank.
    std::string_view JsonText(const std::string& what) {
        if (AtEnd()) Fail("missing " + what);
        const std::size_t start = pos_;
        const char first = text_[pos_];
        if (first == '"') {
            SkipString();
        } else if (first == '[' || first == '{') {
            // One depth serves both kinds of bracket, so `[1}` gets through here and is refused
            // later by the JSON parser.
            int depth = 0;
            while (true) {
                if (pos_ == text_.size()) Fail("unclosed " + Quote(text_.substr(start)));
                const char c = text_[pos_];
                if (c == '"') {
                    // Strings are passed over whole, so a bracket inside one isn't counted: in
                    // `[1, {"a": "]"}]` the depth goes 1, 2, 1, 0 and the value ends at the last
                    // bracket.
                    SkipString();
                    continue;
                }
                ++pos_;
                if (c == '[' || c == '{') ++depth;
                if ((c == ']' || c == '}') && --depth == 0) break;
            }
        } else {
            Word();
        }
        EndOfToken(start);
        return text_.substr(start, pos_ - start);
    }

    nlohmann::json Json(const std::string& what) {
        const std::string_view raw = JsonText(what);
        nlohmann::json value = ToJson(raw);
        if (value.is_discarded()) Fail(what + " is not a JSON value: " + Quote(raw));
        return value;
    }

    // Accepts `-` where allowed, `#` with digits, or names joined by '/'. The text is returned as
    // one string, unsplit; quotes are needed only for a path with blanks in it and are gone from
    // the result.
    std::string Path(const std::string& what, bool class_wide_allowed) {
        if (AtEnd()) Fail("missing " + what);
        const std::string path = text_[pos_] == '"' ? QuotedString() : std::string(Word());
        if (path.empty()) Fail("empty " + what);
        if (path == "-") {
            if (!class_wide_allowed) Fail("'-' (class-wide) is only for call, not an object path");
            return path;
        }
        if (path.front() == '#') {
            // A lone `#` is refused as well as `#1a`.
            if (path.size() == 1 || path.find_first_not_of("0123456789", 1) != std::string::npos) {
                Fail("object id must be # and digits, not " + Quote(path));
            }
            return path;
        }
        // Catches a slash at the start or the end, and two in a row.
        for (const std::string& name : SplitPath(path)) {
            if (name.empty()) Fail("empty name in " + what + " " + Quote(path));
        }
        return path;
    }

    float Coordinate(const std::string& what) {
        const std::string_view word = Need(what);
        const std::optional<double> value = ToNumber(word);
        if (!value) Fail(what + " must be a number, not " + Quote(word));
        // Must come before the cast: converting a double beyond the float range is undefined.
        if (std::abs(*value) > static_cast<double>(std::numeric_limits<float>::max())) {
            Fail(what + " is out of range: " + Quote(word));
        }
        return static_cast<float>(*value);
    }

    // `Type.member`, split at the first dot.
    std::pair<std::string, std::string> Member(const std::string& form) {
        const std::string_view word = Need(form);
        const std::size_t dot = word.find('.');
        // A second dot lands in the right half, which then is no identifier, so `A.b.c` is
        // refused.
        if (dot == std::string_view::npos || !IsIdentifier(word.substr(0, dot)) ||
            !IsIdentifier(word.substr(dot + 1))) {
            Fail("expected " + form + ", not " + Quote(word));
        }
        return {std::string(word.substr(0, dot)), std::string(word.substr(dot + 1))};
    }

    Command ParseFrames() {
        const std::string_view word = Need("frame count");
        const std::optional<long long> count = ToInt(word);
        // Parsed as long long and then limited, so 3000000000 is refused instead of being cut down
        // by the cast to int. Zero is allowed and runs no frame.
        if (!count || *count < 0 || *count > std::numeric_limits<int>::max()) {
            Fail("frame count must be a whole number >= 0, not " + Quote(word));
        }
        return Finish(Frames{static_cast<int>(*count)});
    }

    Command ParseStep() {
        const std::string_view word = Need("frame step");
        const std::optional<double> dt = ToNumber(word);
        // Unlike `frames` and `seconds`, zero is refused here: a step is one frame that must take
        // some time.
        if (!dt || *dt <= 0.0 || *dt > kMaxStepSeconds) {
            Fail("frame step must be seconds > 0 and at most " + Number(kMaxStepSeconds) +
                 ", not " + Quote(word));
        }
        return Finish(Step{*dt});
    }

    Command ParseSeconds() {
        const std::string_view word = Need("number of seconds");
        const std::optional<double> seconds = ToNumber(word);
        // The upper bound also limits the frame count that the player works out from this value.
        if (!seconds || *seconds < 0.0 || *seconds > kMaxRunSeconds) {
            Fail("seconds must be a number >= 0 and at most " + Number(kMaxRunSeconds) + ", not " +
                 Quote(word));
        }
        return Finish(Seconds{*seconds});
    }

    Command ParseTouch() {
        Touch touch;
        const std::string_view index_word = Need("touch index");
        const std::optional<long long> index = ToInt(index_word);
        if (!index || *index < 0 || *index > 9) {
            Fail("touch index must be 0 to 9, not " + Quote(index_word));
        }
        touch.index = static_cast<int>(*index);
        const std::string_view action = Need("touch action (down, move or up)");
        if (action == "down") {
            touch.action = TouchAction::Down;
        } else if (action == "move") {
            touch.action = TouchAction::Move;
        } else if (action == "up") {
            touch.action = TouchAction::Up;
            // Returns before the coordinates are read, so `touch 0 up 5 5` fails on the extra
            // words.
            return Finish(touch);
        } else {
            Fail("touch action must be down, move or up, not " + Quote(action));
        }
        touch.x = Coordinate("x");
        touch.y = Coordinate("y");
        return Finish(touch);
    }

    Command ParsePref() {
        Pref pref;
        if (AtEnd()) Fail("missing pref key");
        pref.key = text_[pos_] == '"' ? QuotedString() : std::string(Word());
        if (pref.key.empty()) Fail("empty pref key");
        const std::string_view kind = Need("pref kind (int, float or string)");
        // The value is read before the kind is judged, so a line with both a wrong kind and no
        // value is told about the missing value.
        const std::string_view raw = JsonText("pref value");
        const nlohmann::json value = ToJson(raw);
        if (kind == "int") {
            pref.kind = PrefKind::Int;
            // nlohmann keeps non-negative integers as unsigned, so each kind is range-checked.
            const bool fits = value.is_number_unsigned()
                                  ? std::in_range<std::int32_t>(value.get<std::uint64_t>())
                                  : value.is_number_integer() &&
                                        std::in_range<std::int32_t>(value.get<std::int64_t>());
            if (!fits) Fail("int pref must be a whole number that fits 32 bits, not " + Quote(raw));
            pref.value = value.get<std::int32_t>();
        } else if (kind == "float") {
            pref.kind = PrefKind::Float;
            // Whole numbers are taken too, so `2` will do for 2.0.
            if (!value.is_number()) Fail("float pref must be a number, not " + Quote(raw));
            const double number = value.get<double>();
            if (!std::isfinite(number) ||
                std::abs(number) > static_cast<double>(std::numeric_limits<float>::max())) {
                Fail("float pref must be a number within the float range, not " + Quote(raw));
            }
            // Kept as a double; it is narrowed to float when the player writes it to the store.
            pref.value = number;
        } else if (kind == "string") {
            pref.kind = PrefKind::String;
            if (!value.is_string()) {
                Fail("string pref must be a JSON string in double quotes, not " + Quote(raw));
            }
            pref.value = value;
        } else {
            Fail("pref kind must be int, float or string, not " + Quote(kind));
        }
        return Finish(std::move(pref));
    }

    // The arguments are JSON values up to the end of the line, possibly none. How many the
    // operation takes is checked by the player, not here.
    Command ParseCall() {
        Call call;
        call.path = Path("object path (or - for class-wide)", true);
        std::tie(call.type, call.operation) = Member("Type.Operation");
        while (!AtEnd()) {
            // The name uses the size before the push, so the first is "argument 1".
            call.args.push_back(Json("argument " + std::to_string(call.args.size() + 1)));
        }
        return call;
    }

    Command ParseSet() {
        Set set;
        set.path = Path("object path", false);
        std::tie(set.type, set.field) = Member("Type.field");
        // Any JSON value passes; whether it suits the field is found out when the player loads it.
        set.value = Json("value");
        return Finish(std::move(set));
    }

    std::string_view text_;
    int number_;
    // Index of the next unread character.
    std::size_t pos_ = 0;
};

}  // namespace

std::optional<ScriptLine> ParseScriptLine(std::string_view text, int number) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    // Nullopt means a line with nothing to do, not an error. `#` starts a comment only as the
    // first non-blank character, so `dump #12` still names an object.
    if (first == std::string_view::npos || text[first] == '#') return std::nullopt;
    try {
        return ScriptLine{number, std::string(text), LineParser(text, number).Parse()};
    } catch (const JsonTooDeep&) {
        // Thrown here rather than by the parser so that the text can be cut to 80 characters
        // before it goes into the message.
        throw ScriptError(
            number, "JSON nested deeper than " + std::to_string(engine::kMaxJsonDepth) + " levels",
            text.size() > 80 ? std::string(text.substr(0, 80)) + "..." : std::string(text));
    }
}

// The stream is not copied, so it must outlive the reader.
ScriptReader::ScriptReader(std::istream& in) : in_(in) {}

std::optional<ScriptLine> ScriptReader::Next() {
    std::string text;
    while (ReadLine(text)) {
        // Blank and comment lines count too, so the numbers in messages match those of a text
        // editor.
        ++number_;
        // Takes off the '\r' of a Windows line ending, so it doesn't show up in the text kept for
        // messages.
        if (!text.empty() && text.back() == '\r') text.pop_back();
        if (std::optional<ScriptLine> line = ParseScriptLine(text, number_)) return line;
    }
    return std::nullopt;
}

// Takes the stream up to and including the next '\n' and no further, so that a script on
// standard input is read only as far as it is played; a line longer than kMaxLineBytes (a stream
// of zeros, say) is refused instead of filling the memory.
bool ScriptReader::ReadLine(std::string& text) {
    text.clear();
    auto* buffer = in_.rdbuf();
    if (!buffer) return false;
    using Traits = std::istream::traits_type;
    // Reads from the buffer directly, one character at a time, so the stream's own state flags are
    // not set at the end of the input.
    for (auto c = buffer->sbumpc(); !Traits::eq_int_type(c, Traits::eof()); c = buffer->sbumpc()) {
        // An empty line also returns true with empty text, which is how Next() tells it from the
        // end of the stream.
        if (Traits::to_char_type(c) == '\n') return true;
        // Tested before the character is added, so a line of exactly kMaxLineBytes is still
        // accepted. The message uses number_ + 1 because Next() counts a line only after it has
        // been read.
        if (text.size() == kMaxLineBytes) {
            throw ScriptError(number_ + 1,
                              "line longer than " + std::to_string(kMaxLineBytes) + " bytes",
                              Printable(std::string_view(text).substr(0, 40)) + "...");
        }
        text.push_back(Traits::to_char_type(c));
    }
    // A last line without a '\n' still counts as a line; false means that nothing was left.
    return !text.empty();
}

}  // namespace script
