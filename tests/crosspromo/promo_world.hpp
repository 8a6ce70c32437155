#pragma once

// A world with the game's components for the cross-promotion's tests: the class-wide state made
// fresh, the network polled as each frame begins, and a feed server on 127.0.0.1.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/game_types.hpp"
#include "crosspromo/cross_promotion.hpp"
#include "engine/core/world.hpp"
#include "engine/data/loader.hpp"
#include "engine/net/http.hpp"
#include "engine/system/system.hpp"
#include "screens/app_objects.hpp"
#include "testing/feed_server.hpp"

namespace promo_test {

using Json = nlohmann::json;
using game::CrossPromotion;

constexpr double kStep = 1.0 / 60.0;

// Links the game opens, kept for the test to read.
class OpenedLinks : public engine::UrlOpener {
  public:
    void Open(const std::string& url) override { urls.push_back(url); }
    std::vector<std::string> urls;
};

inline void ResetCrossPromotion() {
    CrossPromotion::ResetClassWide();
}

struct PromoWorld : ::testing::Test {
    testing_support::FeedServer server;
    engine::World world;
    OpenedLinks links;
    engine::ScopedSystemBackends device{nullptr, nullptr, &links};

    static void SetUpTestSuite() { app::RegisterGameTypes(); }
    void SetUp() override {
        ResetCrossPromotion();
        game::GlobalVariables::applicationID = "com.velmoran.pufterin";
        engine::Http::PollEachFrame(world);
    }
    void TearDown() override { ResetCrossPromotion(); }

    // Builds objects from scene data in the active scene; their creation steps run at once.
    void Load(const Json& objects) {
        engine::LoadSceneJson(world, {{"objects", objects}}, "test scene");
    }

    // The component on an object of its own, as the app-wide objects make it. The countdown is
    // long unless told: a test of a local server is not a test of the countdown.
    CrossPromotion& Create(const std::string& feedUrl, const std::string& probeUrl,
                           float timeToWait = 60) {
        Load(Json::array({{{"name", "Promotion"},
                           {"components", Json::array({{{"type", "CrossPromotion"},
                                                        {"feedUrl", feedUrl},
                                                        {"probeUrl", probeUrl},
                                                        {"timeToWait", timeToWait}}})}}}));
        auto* promotion = CrossPromotion::Instance();
        EXPECT_TRUE(promotion);
        return *promotion;
    }

    void Frames(int count) {
        for (int i = 0; i < count; ++i)
            world.RunFrame(kStep);
    }

    // Runs frames until `done` holds; while a request is out, each frame first waits for
    // something to happen on the network, so that fast frames never outrun a local answer.
    bool RunUntil(const std::function<bool()>& done, int maxFrames = 3000) {
        for (int i = 0; i < maxFrames && !done(); ++i) {
            engine::Http::Wait(1000);
            world.RunFrame(kStep);
        }
        return done();
    }
    bool RunUntilFeedRead() {
        return RunUntil([] {
            return CrossPromotion::offerwallInitialized && CrossPromotion::interstitialInitialized;
        });
    }
};

// Feed documents.
inline std::string App(const std::string& name, const std::string& link, const std::string& icon) {
    return "<app><name>" + name + "</name><link>" + link + "</link><icon>" + icon + "</icon></app>";
}
inline std::string Picture(const std::string& element, const std::string& link,
                           const std::string& picture) {
    return "<" + element + "><link>" + link + "</link><interstitial>" + picture +
           "</interstitial></" + element + ">";
}
inline std::string Feed(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<xml>\n" + body + "\n</xml>\n";
}
inline std::string StoreLink(const std::string& id) {
    return "https://play.google.com/store/apps/details?id=" + id;
}

}  // namespace promo_test
