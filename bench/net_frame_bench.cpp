// The frame of the Level scene while the network is busy: a slow transfer from a local server
// (a body trickling in small pieces) runs the whole time, restarted whenever it ends, and every
// frame polls it as the game does. Set against the same frame with no transfer, the difference is
// what the network costs a frame; `max_us` is the slowest frame seen, which shows whether any
// frame ever waited on the transfer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "engine/net/http.hpp"
#include "testing/feed_server.hpp"
#include "testing/game_world.hpp"

namespace {

using Clock = std::chrono::steady_clock;

void RunFrames(benchmark::State& state, bool transfer) {
    testing_support::FeedServer server;
    // 256 KiB in 2 KiB pieces, one every 4 ms: about half a second a transfer.
    server.Trickle("/slow.png", std::string(256 * 1024, 'x'), 2048, 4);
    testing_support::GameWorld game("Level", 7);
    engine::Http::PollEachFrame(game.world());
    std::shared_ptr<engine::HttpRequest> request;
    engine::HttpLimits limits;
    limits.maxBytes = 1 << 20;
    long transfers = 0;
    double slowest = 0;
    for (auto _ : state) {
        if (transfer && (!request || request->isDone())) {
            request = engine::HttpRequest::Get(server.Url("/slow.png"), limits);
            ++transfers;
        }
        const auto start = Clock::now();
        game.world().RunFrame(1.0 / 60.0);
        const std::chrono::duration<double, std::micro> took = Clock::now() - start;
        slowest = std::max(slowest, took.count());
    }
    state.counters["max_us"] = slowest;
    state.counters["transfers"] = static_cast<double>(transfers);
    if (transfer && engine::Http::InFlight() != 1) state.SkipWithError("no transfer was running");
}

void BM_LevelFrame(benchmark::State& state) {
    RunFrames(state, false);
}
void BM_LevelFrameWhileASlowTransferRuns(benchmark::State& state) {
    RunFrames(state, true);
}

BENCHMARK(BM_LevelFrame)->Iterations(20000)->Repetitions(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LevelFrameWhileASlowTransferRuns)
    ->Iterations(20000)
    ->Repetitions(3)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
