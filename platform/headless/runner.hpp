#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace headless {

// How a run is set up, headless or in a window; the command line fills it.
struct Options {
    std::uint32_t seed = 1;
    std::optional<std::filesystem::path>
        prefs;                         // headless default: a fresh file in a temporary folder
    std::optional<std::string> scene;  // default: build index 0
    std::string script;                // a file, or "-" for standard input; "" for none
    double dt = 1.0 / 60.0;
    std::optional<int> screenWidth;  // headless default 1080 x 1920
    std::optional<int> screenHeight;
    std::string trace;              // a file; "" for standard output
    std::filesystem::path dataDir;  // holds scene-data/ and assets/
    // The local wall clock at start (ISO date and time) and the device culture (a locale name).
    std::optional<std::string> now;
    std::optional<std::string> locale;
    // The cross-promotion feed and the connectivity probe.
    std::optional<std::string> feedUrl;
    std::optional<std::string> probeUrl;
    // Window only: save a screenshot at a game time and exit; record the player's input.
    std::optional<std::filesystem::path> screenshot;
    double screenshotAt = 0;
    std::optional<std::filesystem::path> record;
};

// A run that can't go on: a script line, a path or scene data that is wrong. The message says what.
class RunError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Runs the game with no window and no sound device, frame by frame as the script says, writing the
// trace. Returns the process exit code (0 at the end of the script or on `quit`).
int Run(const Options& options, std::istream* scriptOverride = nullptr,
        std::ostream* traceOverride = nullptr);

}  // namespace headless
