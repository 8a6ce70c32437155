#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>

namespace headless {

// How a headless run is set up; the command line fills it.
struct Options {
    std::uint32_t seed = 1;
    std::optional<std::filesystem::path> prefs;  // default: a fresh file in a temporary folder
    std::optional<std::string> scene;            // default: build index 0
    std::string script;                          // a file, or "-" for standard input; "" for none
    double dt = 1.0 / 60.0;
    int screenWidth = 1080;
    int screenHeight = 1920;
    std::string trace;  // a file; "" for standard output
    std::filesystem::path dataDir;  // holds scene-data/ and assets/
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
