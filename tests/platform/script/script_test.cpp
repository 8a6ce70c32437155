/*
 * Checks how script text becomes typed commands, first one line at a time and then from a stream.
 * ParseScriptLine gives a ScriptLine with the line's number, its text and a Command, gives nothing
 * for a blank or comment line, and throws ScriptError for a bad one. Tables of good and bad lines
 * pin down the accepted grammar and the wording of the errors. ScriptReader takes lines from a
 * stream in order and keeps count of them, so its tests look at line numbers, at the stream's
 * position after a call and at what follows a refused line.
 */
#include "platform/script/script.hpp"

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace script {
namespace {

using nlohmann::json;

// Text that is not JSON throws here, so a mistyped expectation fails the test instead of being
// compared.
json J(const char* text) {
    return json::parse(text);
}

// The expected side is a whole Command, a variant, so a row fixes both which command was read and
// its arguments.
struct GoodLine {
    std::string text;
    Command expected;
};

// The accepted grammar, with its edges: blanks around words, a trailing carriage return, quoted
// paths with escapes, the 32-bit limits of an int pref, and JSON arguments holding spaces.
TEST(ScriptLineTest, ParsesEveryCommand) {
    // A touch that goes up names no place, so its x and y are expected as 0. The lowest int is
    // written as -2147483647 - 1 because 2147483648 does not fit an int before the minus is
    // applied.
    const std::vector<GoodLine> cases = {
        {"frames 0", Frames{0}},
        {"  frames\t120  ", Frames{120}},
        {"frames 3\r", Frames{3}},
        {"step 0.02", Step{0.02}},
        {"step 1", Step{1}},
        {"set Player Player.speed " + std::string(200, '[') + std::string(200, ']'),
         Set{"Player", "Player", "speed",
             [] {
                 // The value that 200 opening and 200 closing brackets spell, built from the
                 // inside out: one empty array to begin with, then 199 wraps, for 200 levels. That
                 // is the deepest JSON a line may carry; 201 levels are refused further down.
                 nlohmann::json deepest = nlohmann::json::array();
                 for (int level = 1; level < 200; ++level)
                     deepest = nlohmann::json::array({std::move(deepest)});
                 // Returned by name, so it is moved or built in place; wrapping it in braces here
                 // could be read as one more array level.
                 return deepest;
             }()}},
        {"step 1e-2", Step{0.01}},
        {"seconds 0", Seconds{0.0}},
        {"seconds 2.5", Seconds{2.5}},
        {"touch 0 down 10 20.5", Touch{0, TouchAction::Down, 10.0f, 20.5f}},
        {"touch 9 move -5 1e3", Touch{9, TouchAction::Move, -5.0f, 1000.0f}},
        {"touch 3 up", Touch{3, TouchAction::Up, 0.0f, 0.0f}},
        {"tap 540 960", Tap{540.0f, 960.0f}},
        {"tap-object Canvas/PopUps/PopUpRate", TapObject{"Canvas/PopUps/PopUpRate"}},
        {"click #42", Click{"#42"}},
        {R"(click "Main Camera/Thing")", Click{"Main Camera/Thing"}},
        {R"(tap-object "Say \"hi\"/C\\D")", TapObject{R"(Say "hi"/C\D)"}},
        {"back", Back{}},
        {"app-pause", AppPause{}},
        {"app-resume", AppResume{}},
        {"dump", Dump{}},
        {"dump Canvas/Shop", Dump{"Canvas/Shop"}},
        {"prefs", Prefs{}},
        {"pref best int 2147483647", Pref{"best", PrefKind::Int, 2147483647}},
        {"pref low int -2147483648", Pref{"low", PrefKind::Int, -2147483647 - 1}},
        {"pref volume float 0.75", Pref{"volume", PrefKind::Float, 0.75}},
        {"pref volume float 1", Pref{"volume", PrefKind::Float, 1.0}},
        {R"(pref name string "")", Pref{"name", PrefKind::String, ""}},
        {R"(pref "player name" string "a b\tc")", Pref{"player name", PrefKind::String, "a b\tc"}},
        {"clock 2024-02-29T23:59:59", Clock{"2024-02-29T23:59:59"}},
        {"clock 2024-01-01T00:00:00.250", Clock{"2024-01-01T00:00:00.250"}},
        {"call - Rate.Reset", Call{"-", "Rate", "Reset", {}}},
        {R"(call Canvas/Shop Shop.Buy "coins pack" 3 [1, 2.5, 0] {"a": [true, null]} false)",
         Call{"Canvas/Shop",
              "Shop",
              "Buy",
              {"coins pack", 3, J("[1, 2.5, 0]"), J(R"({"a": [true, null]})"), false}}},
        {"call #7 Score.Add -1.5e2", Call{"#7", "Score", "Add", {-150.0}}},
        {"set Player Player.speed 2.5", Set{"Player", "Player", "speed", 2.5}},
        // Brackets and braces inside strings do not close the value.
        {R"(set "My Obj" Thing.tags ["a b", "c]"])",
         Set{"My Obj", "Thing", "tags", J(R"(["a b", "c]"])")}},
        {R"(set X T.f {"k": "}"})", Set{"X", "T", "f", J(R"({"k": "}"})")}},
        {"quit", Quit{}},
    };
    for (const GoodLine& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<ScriptLine> line = ParseScriptLine(c.text, 12);
        ASSERT_TRUE(line.has_value());
        EXPECT_EQ(line->number, 12);
        // The text comes back exactly as passed in, leading blanks and carriage return included.
        EXPECT_EQ(line->text, c.text);
        // Compared before the values because a wrong kind of command then shows as two different
        // numbers, where the check after it can only say false.
        EXPECT_EQ(line->command.index(), c.expected.index());
        EXPECT_TRUE(line->command == c.expected);
    }
    // These give an empty optional and no error. A lone carriage return is what a blank line with
    // a Windows line end leaves behind.
    for (const char* skipped : {"", "   \t", "# a comment", "   #frames 3", "\r"}) {
        EXPECT_FALSE(ParseScriptLine(skipped, 1).has_value()) << '"' << skipped << '"';
    }
}

// The json library's == holds 1 and 1.0 equal, so comparing values cannot tell the two kinds
// apart; the stored number's type has to be asked for directly.
TEST(ScriptLineTest, PrefsKeepTheirKind) {
    // A float pref written as `1` must still be stored as a float.
    EXPECT_TRUE(
        std::get<Pref>(ParseScriptLine("pref v float 1", 1)->command).value.is_number_float());
    // True for signed and unsigned whole numbers alike, so this rules out a float without fixing
    // the sign type.
    EXPECT_TRUE(
        std::get<Pref>(ParseScriptLine("pref v int 1", 1)->command).value.is_number_integer());
}

// The problem is only a piece of the message, so a row may give just its beginning and leave out
// the quoted word that follows.
struct BadLine {
    std::string text;
    std::string problem;
};

// A bad line throws ScriptError, whose message has three parts: the line number in front, the
// problem, and the line itself at the end.
TEST(ScriptLineTest, ReportsWhatIsWrongOnWhichLine) {
    // Many rows sit just past a limit: 2147483648 is one more than an int pref holds, 1e39 and
    // 1e308 fit a double but not a float, and 29 February is refused for 2023 while the table of
    // good lines takes it for 2024.
    const std::vector<BadLine> cases = {
        {"frames", "missing frame count"},
        {"frames 3x", "frame count must be a whole number >= 0, not '3x'"},
        {"frames -1", "frame count must be a whole number >= 0"},
        {"frames 1.5", "frame count must be a whole number >= 0"},
        {"frames 99999999999", "frame count must be a whole number >= 0"},
        {"frames 3 4", "unexpected '4' after the command"},
        {"step 0", "frame step must be seconds > 0"},
        {"step nan", "frame step must be seconds > 0"},
        {"step 1e300", "frame step must be seconds > 0 and at most 1, not '1e300'"},
        {"step 1.5", "frame step must be seconds > 0 and at most 1"},
        {"seconds -1", "seconds must be a number >= 0"},
        {"seconds inf", "seconds must be a number >= 0"},
        {"seconds 1e20", "seconds must be a number >= 0 and at most 1000000, not '1e20'"},
        {"tap 1", "missing y"},
        {"tap 1 2 3", "unexpected '3'"},
        {"tap 1e39 0", "x is out of range"},
        {"touch 10 down 1 2", "touch index must be 0 to 9, not '10'"},
        {"touch x down 1 2", "touch index must be 0 to 9"},
        {"touch 0", "missing touch action"},
        {"touch 0 wiggle", "touch action must be down, move or up, not 'wiggle'"},
        {"touch 0 down 1 y", "y must be a number, not 'y'"},
        {"touch 0 up 1 2", "unexpected '1 2'"},
        {"tap-object", "missing object path"},
        {"click a//b", "empty name in object path 'a//b'"},
        {"click /a", "empty name in object path"},
        {R"(click "")", "empty object path"},
        {"click #4x", "object id must be # and digits, not '#4x'"},
        {"click -", "only for call"},
        {R"(click "Main Camera)", "unterminated string"},
        {R"(click "Main"Camera)", "expected a space after '\"Main\"'"},
        {R"(click "Main Camera" now)", "unexpected 'now'"},
        {R"(click "bad \q escape")", "bad string"},
        {"dump a b", "unexpected 'b'"},
        {"back now", "unexpected 'now'"},
        {"jump 3", "unknown command 'jump'"},
        {"Frames 3", "unknown command 'Frames'"},
        {"pref best int 1.5", "int pref must be a whole number that fits 32 bits, not '1.5'"},
        {"pref best int 2147483648", "int pref must be a whole number that fits 32 bits"},
        {"pref best int -2147483649", "int pref must be a whole number that fits 32 bits"},
        {R"(pref best int "3")", "int pref must be a whole number"},
        {"pref vol float loud", "float pref must be a number, not 'loud'"},
        {"pref vol float 1e308", "float pref must be a number within the float range"},
        {"pref vol float -1e39", "float pref must be a number within the float range"},
        {"pref name string bob", "string pref must be a JSON string in double quotes"},
        {R"(pref name text "x")", "pref kind must be int, float or string, not 'text'"},
        {"pref name string", "missing pref value"},
        {"pref", "missing pref key"},
        {R"(pref "" int 1)", "empty pref key"},
        {R"(pref name string "a" "b")", "unexpected '\"b\"'"},
        {"clock 2024-13-01T00:00:00", "clock has no such date or time"},
        {"clock 2023-02-29T00:00:00", "clock has no such date or time"},
        {"clock 2024-01-01T24:00:00", "clock has no such date or time"},
        {"clock 2024-01-01 00:00:00", "clock must be YYYY-MM-DDTHH:MM:SS"},
        {"clock 2024-01-01T00:00:00Z", "clock must be YYYY-MM-DDTHH:MM:SS"},
        {"clock 2024-01-01T00:00:00.", "clock must be YYYY-MM-DDTHH:MM:SS"},
        {"clock 24-01-01T00:00:00", "clock must be YYYY-MM-DDTHH:MM:SS"},
        {"call Canvas", "missing Type.Operation"},
        {"call Canvas Shop", "expected Type.Operation, not 'Shop'"},
        {"call Canvas .Buy", "expected Type.Operation"},
        {"call Canvas Shop.", "expected Type.Operation"},
        {"call Canvas Shop.Buy.Now", "expected Type.Operation"},
        {"call Canvas 1Shop.Buy", "expected Type.Operation"},
        {"call Canvas Shop.Buy 3x", "argument 1 is not a JSON value: '3x'"},
        {"call Canvas Shop.Buy 1 [1, 2}", "argument 2 is not a JSON value: '[1, 2}'"},
        {"call Canvas Shop.Buy 'single'", "argument 1 is not a JSON value"},
        {"call Canvas Shop.Buy 1 [1, 2", "unclosed '[1, 2'"},
        {"call Canvas Shop.Buy [1]x", "expected a space after '[1]'"},
        {"set Player Player.speed", "missing value"},
        {"set Player Player.speed 1 2", "unexpected '2'"},
        {"set - Player.speed 1", "only for call"},
    };
    int number = 40;
    for (const BadLine& c : cases) {
        SCOPED_TRACE(c.text);
        ++number;
        // Caught by hand because the error's line and message are examined. A row that does not
        // throw is recorded as a failure and the loop goes on to the next.
        try {
            ParseScriptLine(c.text, number);
            ADD_FAILURE() << "no error";
        } catch (const ScriptError& e) {
            const std::string what = e.what();
            EXPECT_EQ(e.line, number);
            EXPECT_EQ(what.rfind("script line " + std::to_string(number) + ": ", 0), 0u) << what;
            EXPECT_NE(what.find(c.problem), std::string::npos) << what;
            EXPECT_TRUE(what.ends_with(": " + c.text)) << what;
        }
    }
}

// Lines too big to show whole: the message names the line and shows its start.
TEST(ScriptLineTest, RefusesJsonNestedTooDeepToCopyOrPrint) {
    // The brackets all match, so depth is the only thing wrong. The rows go far past the bound,
    // one level past it, and past it inside an object. Copying or printing nested JSON calls
    // itself once per level, so unlimited depth could exhaust the stack.
    const std::vector<BadLine> cases = {
        {"set Player Player.speed " + std::string(50000, '[') + std::string(50000, ']'),
         "JSON nested deeper than 200 levels"},
        {"call - Shop.Buy 1 " + std::string(201, '[') + std::string(201, ']'),
         "JSON nested deeper than 200 levels"},
        {R"(call - Shop.Buy {"a":)" + std::string(250, '[') + std::string(250, ']') + "}",
         "JSON nested deeper than 200 levels"},
    };
    for (const BadLine& c : cases) {
        try {
            ParseScriptLine(c.text, 7);
            ADD_FAILURE() << "no error for " << c.text.substr(0, 40);
        } catch (const ScriptError& e) {
            const std::string what = e.what();
            EXPECT_EQ(e.line, 7);
            EXPECT_NE(what.find(c.problem), std::string::npos) << what;
            // The first 40 characters are enough to recognise the line by.
            EXPECT_NE(what.find(": " + c.text.substr(0, 40)), std::string::npos) << what;
            // The shortest of these lines is 420 characters, so a message under 200 cannot hold
            // one whole.
            EXPECT_LT(what.size(), 200u) << "the message shows the start of the line only";
        }
    }
}

// Empty names are kept as empty pieces, not dropped, so a caller can still see a doubled or
// trailing slash.
TEST(SplitPathTest, SplitsAtEverySlash) {
    EXPECT_EQ(SplitPath("Canvas/PopUps/PopUpRate"),
              (std::vector<std::string>{"Canvas", "PopUps", "PopUpRate"}));
    EXPECT_EQ(SplitPath("Main Camera"), (std::vector<std::string>{"Main Camera"}));
    EXPECT_EQ(SplitPath("#12"), (std::vector<std::string>{"#12"}));
    // Two slashes cut the text into three pieces, the last two empty.
    EXPECT_EQ(SplitPath("a//"), (std::vector<std::string>{"a", "", ""}));
    // An empty path gives no pieces at all, which keeps it apart from a path with an empty name in
    // it.
    EXPECT_TRUE(SplitPath("").empty());
}

TEST(ScriptReaderTest, SkipsCommentsAndTakesAnyLineEnd) {
    std::istringstream in("# warm up\n\nframes 1\r\n  # indented\r\n \r\ntap 1 2\nquit");
    ScriptReader reader(in);
    const std::vector<std::pair<int, std::string>> expected = {
        {3, "frames 1"}, {6, "tap 1 2"}, {7, "quit"}};
    for (const auto& [number, text] : expected) {
        const std::optional<ScriptLine> line = reader.Next();
        ASSERT_TRUE(line.has_value()) << text;
        EXPECT_EQ(line->number, number);
        EXPECT_EQ(line->text, text);
    }
    EXPECT_FALSE(reader.Next().has_value());
    // Asking again after the end gives nothing once more and does not throw.
    EXPECT_FALSE(reader.Next().has_value());
}

// The stream's position after a call shows how much was taken from it, which the returned lines
// alone would not reveal.
TEST(ScriptReaderTest, StopsAtTheEndOfEachLine) {
    // The runner reads from a pipe while the game runs: nothing past the current line may be taken.
    std::istringstream in("frames 1\nbogus\nquit\n");
    ScriptReader reader(in);
    ASSERT_EQ(reader.Next()->number, 1);
    // "frames 1" and its line end are 9 bytes.
    EXPECT_EQ(in.tellg(), std::streampos(9));
    try {
        reader.Next();
        ADD_FAILURE() << "no error for line 2";
    } catch (const ScriptError& e) {
        EXPECT_EQ(e.line, 2);
    }
    // "bogus" and its line end are 6 bytes more, 9 + 6 = 15. The refused line is taken whole
    // before the error is thrown, so the next call begins at "quit".
    EXPECT_EQ(in.tellg(), std::streampos(15));
    // A bad line does not stop the script.
    const std::optional<ScriptLine> quit = reader.Next();
    ASSERT_TRUE(quit.has_value());
    // The refused line keeps its place in the count.
    EXPECT_EQ(quit->number, 3);
    EXPECT_TRUE(std::holds_alternative<Quit>(quit->command));
}

// The second line is 10 bytes over the limit and has no line end, so the error has to come from
// its length. A reader that waited for the line end would keep storing bytes for as long as the
// stream sent them.
TEST(ScriptReaderTest, ALineWithoutEndIsRefusedAtItsLimitNotReadWhole) {
    // A stream of zeros on standard input never ends its line.
    std::istringstream in("frames 1\n" + std::string(ScriptReader::kMaxLineBytes + 10, '\0'));
    ScriptReader reader(in);
    ASSERT_EQ(reader.Next()->number, 1);
    try {
        reader.Next();
        ADD_FAILURE() << "no error";
    } catch (const ScriptError& e) {
        EXPECT_EQ(e.line, 2);
        EXPECT_NE(std::string(e.what()).find("line longer than 1048576 bytes"), std::string::npos);
    }
}

}  // namespace
}  // namespace script
