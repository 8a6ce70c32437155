// Pufterin: pop the balloons before the time runs out.
#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <system_error>

#include "app/options.hpp"
#include "app/run_errors.hpp"
#include "platform/headless/runner.hpp"
#include "platform/sdl/window.hpp"

namespace {

// Where scene-data/ and assets/ are: the PUFTERIN_DATA_DIR environment variable when it is set,
// else ../share/pufterin beside the folder of the running program (an installed game, wherever
// its prefix is), else the source tree the build was made from.
std::filesystem::path DataDir() {
    if (const char* env = std::getenv("PUFTERIN_DATA_DIR"); env && *env) return env;
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const auto installed = program.parent_path().parent_path() / "share" / "pufterin";
        if (std::filesystem::exists(installed / "scene-data" / "build.json", error))
            return installed;
    }
    return PUFTERIN_DATA_DIR;
}

// The largest screen side a run may ask for: beyond it the pixel count stops fitting the
// renderer's sizes.
constexpr int kMaxScreenSide = 16384;

bool ParseScreen(const std::string& text, app::Options& options) {
    int width = 0, height = 0;
    char x = 0;
    std::istringstream in(text);
    if (!(in >> width >> x >> height) || x != 'x' || width <= 0 || height <= 0 ||
        width > kMaxScreenSide || height > kMaxScreenSide || in.peek() != EOF)
        return false;
    options.screenWidth = width;
    options.screenHeight = height;
    return true;
}

// A number option within [low, high]; NaN and infinities are no numbers here (CLI11's own range
// check lets NaN through, as every comparison with it is false).
CLI::Validator FiniteIn(double low, double high, bool lowIncluded) {
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            double value = 0;
            try {
                std::size_t used = 0;
                value = std::stod(text, &used);
                if (used != text.size()) return "not a number: " + text;
            } catch (const std::exception&) {
                return "not a number: " + text;
            }
            if (!std::isfinite(value) || value > high || value < low ||
                (!lowIncluded && value == low)) {
                const auto shown = [](double v) {
                    char out[32];
                    std::snprintf(out, sizeof out, "%.10g", v);
                    return std::string(out);
                };
                return "must be a number " +
                       (lowIncluded ? "from " + shown(low) + " to "
                                    : "above " + shown(low) + " and at most ") +
                       shown(high) + ", not " + text;
            }
            return {};
        },
        "FINITE");
}

}  // namespace

// The program: the command line makes the launch options, and the backend it asks for (headless
// or the window) plays a session of the game with them.
int main(int argc, char** argv) {
    CLI::App app{"Pufterin: pop the balloons before the time runs out"};
    app::Options options;
    bool runHeadless = false;
    std::string screen;
    app.add_flag("--headless", runHeadless, "Run without a window or sound, driven by a script");
    const auto* seed =
        app.add_option("--seed", options.seed,
                       "Seed of every random draw (a window's default: a new one each launch)");
    app.add_option("--prefs", options.prefs, "Preference file (headless default: a fresh one)");
    app.add_option("--scene", options.scene, "Start in this scene");
    app.add_option("--script", options.script,
                   "Script file, or - for standard input (in a window: its input and frames)");
    app.add_option("--dt", options.dt, "Frame step in seconds (above 0, at most 1)")
        ->check(FiniteIn(0, 1, false));
    app.add_option("--screen", screen, "Screen size in pixels, WxH");
    app.add_option("--trace", options.trace, "Trace file (default: standard output)");
    app.add_option("--now", options.now, "The local wall clock at start, YYYY-MM-DDTHH:MM:SS");
    app.add_option("--locale", options.locale,
                   "The device culture, e.g. de_DE.UTF-8 (a window's default: the machine's)");
    app.add_option("--feed-url", options.feedUrl, "Address of the cross-promotion feed");
    app.add_option("--probe-url", options.probeUrl, "Address of the connectivity probe");
    app.add_option("--screenshot", options.screenshot, "Save the window as PNG at --at and exit");
    app.add_option("--at", options.screenshotAt, "Seconds of play before the screenshot")
        ->check(FiniteIn(0, 1e6, true));
    app.add_option("--record", options.record, "Write the player's input as a runner script");
    app.add_flag("--log", options.log,
                 "Window: show the game's debug log and the libraries' warnings on the terminal");
    app.set_version_flag("--version", std::string("pufterin ") + PUFTERIN_VERSION);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help and --version end well; anything else on the command line is a bad launch.
        const int printed = app.exit(e);
        return printed == 0 ? 0 : static_cast<int>(app::ExitCode::BadLaunch);
    }

    if (!screen.empty() && !ParseScreen(screen, options)) {
        return app::Report(app::ExitCode::BadLaunch, "--screen wants WxH, each from 1 to " +
                                                         std::to_string(kMaxScreenSide) +
                                                         ", for example 1080x1920");
    }
    if (options.prefs && options.prefs->empty())
        return app::Report(app::ExitCode::BadLaunch, "--prefs needs a file name");
    options.dataDir = DataDir();
    // Headless runs and pictures are reproducible from their command line; a window the player
    // plays is a new game each time.
    options.seedFromClock = !runHeadless && !options.screenshot && seed->count() == 0;

    if (!runHeadless) return sdl::RunWindow(options);
    return headless::Run(options);
}
