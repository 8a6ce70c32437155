// The frame of the Level scene while the network is busy: a slow transfer from a local server
// (a body trickling in small pieces) runs the whole time, restarted whenever it ends, and every
// frame polls it as the game does. Set against the same frame with no transfer, the difference is
// what the network costs a frame; `max_us` is the slowest frame seen, which shows whether any
// frame ever waited on the transfer.
//
// Hostile feeds: the same frame while large pictures are fetched and decoded one after another,
// and the main menu's frames while the cross-promotion reads a 1 MB feed of thousands of apps
// whose icons fail at once; `max_us` is the worst frame of the run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "crosspromo/cross_promotion.hpp"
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

// A picture as large as a full-screen one may be, in colours that don't pack to nothing.
std::string LargePicture() {
    constexpr int kSide = 2048;
    return testing_support::MakeNoisePng(kSide, kSide, 11);
}

void BM_LevelFrameWhileAPictureDecodes(benchmark::State& state) {
    testing_support::FeedServer server;
    server.Serve("/large.png", LargePicture());
    testing_support::GameWorld game("Level", 7);
    engine::Http::PollEachFrame(game.world());
    const auto limits =
        game::CrossPromotion::PictureLimits(game::CrossPromotion::kInterstitialSide);
    double slowest = 0;
    long frames = 0;
    for (auto _ : state) {
        // One picture from its request to its texture, a frame at a time.
        const auto request = engine::HttpRequest::Get(server.Url("/large.png"), limits);
        while (!request->isDone()) {
            engine::Http::Wait(1);  // the network's and the decoder's own pace
            const auto start = Clock::now();
            game.world().RunFrame(1.0 / 60.0);
            const std::chrono::duration<double, std::micro> took = Clock::now() - start;
            slowest = std::max(slowest, took.count());
            ++frames;
        }
        if (!request->texture()) state.SkipWithError(request->textureError().c_str());
    }
    state.counters["max_us"] = slowest;
    state.counters["frames"] =
        static_cast<double>(frames) / static_cast<double>(state.iterations());
}

// The feed: 1 MB of apps whose icons are no web address, the last one a picture that works.
std::string MegabyteFeed(const testing_support::FeedServer& server) {
    std::string apps;
    for (int i = 0; apps.size() < (std::size_t{1} << 20) - 4096; ++i) {
        apps += "<app><name>App " + std::to_string(i) +
                "</name><link>https://play.google.com/store/apps/details?id=com.velmoran.a" +
                std::to_string(i) + "</link><icon>ftp://127.0.0.1/icon</icon></app>\n";
    }
    apps +=
        "<app><name>Last</name><link>https://play.google.com/store/apps/details?id=last"
        "</link><icon>" +
        server.Url("/icon") + "</icon></app>";
    return "<?xml version=\"1.0\"?>\n<xml>\n" + apps + "\n</xml>\n";
}

void BM_MenuFramesWhileAMegabyteFeedIsRead(benchmark::State& state) {
    testing_support::FeedServer server;
    server.Serve("/probe", "");
    server.Serve("/icon.png", testing_support::MakePng(256, 256));
    server.Serve("/feed.xml", MegabyteFeed(server));
    double slowest = 0;
    long frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        game::CrossPromotion::ResetClassWide();
        game::CrossPromotion::settings = {server.Url("/feed.xml"), server.Url("/probe")};
        testing_support::GameWorld game("MainScene", 7);
        engine::Http::PollEachFrame(game.world());
        state.ResumeTiming();
        while (!game::CrossPromotion::offerwallInitialized ||
               !game::CrossPromotion::interstitialInitialized) {
            engine::Http::Wait(1);  // not timed: the network's own pace
            const auto start = Clock::now();
            game.world().RunFrame(1.0 / 60.0);
            const std::chrono::duration<double, std::micro> took = Clock::now() - start;
            slowest = std::max(slowest, took.count());
            ++frames;
        }
        if (game::CrossPromotion::ListGamesOfferWall.size() != 1)
            state.SkipWithError("the feed was not read");
    }
    state.counters["max_us"] = slowest;
    state.counters["frames"] =
        static_cast<double>(frames) / static_cast<double>(state.iterations());
    game::CrossPromotion::ResetClassWide();
}

BENCHMARK(BM_LevelFrameWhileAPictureDecodes)
    ->Iterations(5)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MenuFramesWhileAMegabyteFeedIsRead)
    ->Iterations(3)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelFrame)->Iterations(20000)->Repetitions(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LevelFrameWhileASlowTransferRuns)
    ->Iterations(20000)
    ->Repetitions(3)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
