#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <utility>

namespace engine {

// How deep JSON from outside (scene files, script lines) may nest. The parser keeps its own
// stack, but copying, comparing and printing a value recurse once per level: nesting deep enough
// overflows the stack. Nothing the game reads comes near it.
inline constexpr int kMaxJsonDepth = 200;

// Parses JSON text nested at most kMaxJsonDepth deep. Throws nlohmann::json::parse_error for text
// that is no JSON, and nlohmann::json::out_of_range for text nested deeper.
template <class Input>
nlohmann::json ParseJson(Input&& input) {
    using Json = nlohmann::json;
    const Json::parser_callback_t limit = [](int depth, Json::parse_event_t, Json&) {
        // `depth` counts the containers already open around the value that starts here.
        if (depth >= kMaxJsonDepth) {
            throw Json::out_of_range::create(
                406, "JSON nested deeper than " + std::to_string(kMaxJsonDepth) + " levels",
                nullptr);
        }
        return true;
    };
    return Json::parse(std::forward<Input>(input), limit);
}

}  // namespace engine
