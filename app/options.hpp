#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace app {

// How a run of the game is set up, headless, in a window or in a browser; the command line (or the
// page) fills it.
struct Options {
    std::uint32_t seed = 1;
    // A window the player plays without --seed: a new seed from the clock, every launch a new
    // game (a recording keeps it, so that its replay is the same game).
    bool seedFromClock = false;
    // Window: the game's debug log and the libraries' own warnings on the terminal.
    bool log = false;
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

// What is wrong with --now or --locale, for the player to read; "" when both are usable or
// absent.
std::string CheckDeviceOptions(const Options& options);
// The same, thrown as a LaunchError (every backend checks before it makes a session).
void RequireUsableDevice(const Options& options);

}  // namespace app
