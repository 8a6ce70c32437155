#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace engine {

// The debug log. The game writes diagnostic lines here; where they go is the platform's choice (the
// headless runner traces them, the window prints them to standard error).
class Log {
  public:
    bool enabled = true;
    std::function<void(const std::string&)> sink;

    void Write(std::string_view line) const {
        if (!enabled || !sink) return;
        sink(std::string(line));
    }

    // The log of the current world.
    static void Line(std::string_view line);
};

}  // namespace engine
