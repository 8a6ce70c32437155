// Pufterin: pop the balloons before the time runs out.
#include <CLI/CLI.hpp>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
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

bool ParseScreen(const std::string& text, app::Options& options) {
    int width = 0, height = 0;
    char x = 0;
    std::istringstream in(text);
    if (!(in >> width >> x >> height) || x != 'x' || width <= 0 || height <= 0) return false;
    options.screenWidth = width;
    options.screenHeight = height;
    return true;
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
    app.add_option("--dt", options.dt, "Frame step in seconds")->check(CLI::PositiveNumber);
    app.add_option("--screen", screen, "Screen size in pixels, WxH");
    app.add_option("--trace", options.trace, "Trace file (default: standard output)");
    app.add_option("--now", options.now, "The local wall clock at start, YYYY-MM-DDTHH:MM:SS");
    app.add_option("--locale", options.locale,
                   "The device culture, e.g. de_DE.UTF-8 (a window's default: the machine's)");
    app.add_option("--feed-url", options.feedUrl, "Address of the cross-promotion feed");
    app.add_option("--probe-url", options.probeUrl, "Address of the connectivity probe");
    app.add_option("--screenshot", options.screenshot, "Save the window as PNG at --at and exit");
    app.add_option("--at", options.screenshotAt, "Seconds of play before the screenshot");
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

    if (!screen.empty() && !ParseScreen(screen, options))
        return app::Report(app::ExitCode::BadLaunch, "--screen wants WxH, for example 1080x1920");
    options.dataDir = DataDir();
    // Headless runs and pictures are reproducible from their command line; a window the player
    // plays is a new game each time.
    options.seedFromClock = !runHeadless && !options.screenshot && seed->count() == 0;

    if (!runHeadless) return sdl::RunWindow(options);
    return headless::Run(options);
}
