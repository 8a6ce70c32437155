// The window's frame: the Level with 200 balloons drawn at 540 x 960, vsync off, as the window
// chooses its renderer. Needs a display; on a machine without one, run it under Xvfb:
//   xvfb-run -s "-screen 0 1280x1024x24" build/release/bench/window_frame_bench
// The balloons that leave through the top are put back after each frame, off the clock.
// `draw_ms` is the processor time of the game's own drawing (the scene tree walked and handed to
// the renderer); the rest of the frame is the game's update and presenting. The GL path, on a
// machine without a GPU, by asking for it:
//   SDL_RENDER_DRIVER=opengl xvfb-run ... build/release/bench/window_frame_bench

#include <benchmark/benchmark.h>

#include <SDL.h>

#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/level_support.hpp"
#include "engine/core/world.hpp"
#include "engine/random/random.hpp"
#include "gameplay/level_manager.hpp"
#include "platform/sdl/window.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double ProcessorSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}
constexpr double kStep = 1.0 / 60.0;
constexpr int kBaloons = 200;

void WindowFrame(benchmark::State& state) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("SDL_RENDER_VSYNC", "0", 1);
    const auto prefs = std::filesystem::temp_directory_path() /
                       ("pufterin-window-bench-" + std::to_string(getpid()) + ".db");
    app::Options options;
    options.scene = "Level";
    options.seed = 7;
    options.dataDir = PUFTERIN_DATA_DIR;
    options.prefs = prefs;
    options.screenWidth = 540;
    options.screenHeight = 960;
    {
        sdl::GameWindow window(options);
        auto& world = window.world();
        for (int i = 0; i < 30; ++i)
            window.Frame(kStep);
        auto* manager = bench::ControllerWithoutSpawning(state);
        if (!manager) return;
        auto& holder = *manager->baloonsHolder.get();
        auto refill = [&](float lowest, float highest) {
            while (holder.childCount() < kBaloons)
                bench::AddBaloon(world, *manager, engine::Random::Global().Range(lowest, highest));
        };
        refill(-6, 6.5f);
        for (int i = 0; i < 60; ++i) {
            window.Frame(kStep);
            refill(-6, -6);
        }
        double drawing = 0;
        auto draw = world.onRender;
        world.onRender = [&] {
            const double start = ProcessorSeconds();
            draw();
            drawing += ProcessorSeconds() - start;
        };
        for (auto _ : state) {
            const auto start = Clock::now();
            window.Frame(kStep);
            state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
            refill(-6, -6);
        }
        state.counters["draw_ms"] =
            benchmark::Counter(drawing * 1e3 / static_cast<double>(state.iterations()));
        world.onRender = draw;
    }
    std::filesystem::remove(prefs);
}

BENCHMARK(WindowFrame)
    ->Apply(bench::WithMinMax)
    ->Iterations(600)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
