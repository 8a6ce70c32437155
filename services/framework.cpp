/*
 * Connects the scene controllers with the shared services: a controller's Awake creates the
 * long-lived object from its template, its Start passes the scene name to the hook hub, and a
 * return from the background schedules an interstitial advertisement. The controllers find the hub
 * and the long-lived object through static references that those components fill in their own
 * Awake, so the result depends on which of them have already awoken. The rest enters the types in
 * the registry and converts the advertising identifiers to and from JSON.
 */
#include "services/framework.hpp"

#include "engine/core/world.hpp"
#include "engine/data/registry.hpp"
#include "engine/log/log.hpp"
#include "engine/prefs/pref_store.hpp"
#include "services/cutils.hpp"
#include "services/scheduled_tasks.hpp"

namespace game {

engine::Ref<JobWorker> JobWorker::instance;
engine::Ref<GameMaster> GameMaster::instance;
engine::Ref<GameConfig> GameConfig::instance;

void GameMaster::Awake() {
    if (!instance) {
        instance = this;
        gameObject().world().DontDestroyOnLoad(&gameObject());
    } else {
        gameObject().world().Destroy(&gameObject());
    }
}

void BaseController::Awake() {
    // A scene entered while the long-lived object exists creates no second one. The template is
    // tested too, because it is dereferenced below.
    if (!GameMaster::instance && gameMaster) {
        gameObject().world().Instantiate(*gameMaster.get());
    }
}

void BaseController::Start() {
    auto* hub = JobWorker::instance.get();
    if (!hub) {
        engine::Log::Line("No JobWorker for the scene controller of " + sceneName);
        return;
    }
    if (hub->onEnterScene.hasListeners()) hub->onEnterScene.Invoke(sceneName);
}

void BaseController::OnApplicationPause(bool paused) {
    engine::Log::Line("On Application Pause");
    // Going to the background only logs. The half second is counted on this controller, so no
    // advertisement is asked for if its object is destroyed or deactivated first.
    if (!paused) {
        ScheduledTasks::Schedule(*this, 0.5f, [] { CUtils::ShowInterstitialAd(); });
    }
}

// The wait comes first, so nothing is saved in the first 5 s. The store is looked up anew each
// round, and a round without one is skipped.
engine::Sequence BaseController::SavePrefs() {
    for (;;) {
        const engine::WaitForSeconds wait(5);
        co_await wait;
        if (auto* prefs = gameObject().world().prefs()) prefs->Save();
    }
}

void RegisterFramework(engine::Registry& r) {
    engine::TypeBuilder<JobWorker>(r, "JobWorker").Static("instance", &JobWorker::instance);
    engine::TypeBuilder<GameMaster>(r, "GameMaster").Static("instance", &GameMaster::instance);
    engine::TypeBuilder<GameConfig>(r, "GameConfig")
        .Field("admob", &GameConfig::admob)
        .Field("adPeriod", &GameConfig::adPeriod)
        .Field("rewardedVideoPeriod", &GameConfig::rewardedVideoPeriod)
        .Field("rewardedVideoAmount", &GameConfig::rewardedVideoAmount)
        .Field("androidPackageID", &GameConfig::androidPackageID)
        .Field("iosAppID", &GameConfig::iosAppID)
        .Field("storeAppDetailsUrl", &GameConfig::storeAppDetailsUrl)
        .Field("facebookPageUrl", &GameConfig::facebookPageUrl)
        .Static("instance", &GameConfig::instance);
    engine::TypeBuilder<BaseController>(r, "BaseController")
        .Field("gameMaster", &BaseController::gameMaster)
        .Field("sceneName", &BaseController::sceneName);
    // This registration names no base type, so the two inherited fields are listed again.
    engine::TypeBuilder<GameController>(r, "GameController")
        .Field("gameMaster", &GameController::gameMaster)
        .Field("sceneName", &GameController::sceneName);
}

}  // namespace game

namespace engine {

// The keys must match the table in Load, which rejects a key it doesn't know.
Json Codec<game::Admob>::Save(const game::Admob& a) {
    return {{"androidInterstitial", a.androidInterstitial},
            {"iosInterstitial", a.iosInterstitial},
            {"androidBanner", a.androidBanner},
            {"iosBanner", a.iosBanner},
            {"androidRewarded", a.androidRewarded},
            {"iosRewarded", a.iosRewarded}};
}

// Fills a local value and moves it out only after each key has been accepted, so a load that
// throws leaves `out` as it was. A key absent from `j` gives an empty identifier.
void Codec<game::Admob>::Load(const Json& j, const RefResolver& refs, game::Admob& out) {
    if (!j.is_object()) detail::Expected("an object of advertising unit identifiers", j);
    game::Admob a;
    const std::pair<const char*, std::string*> fields[] = {
        {"androidInterstitial", &a.androidInterstitial},
        {"iosInterstitial", &a.iosInterstitial},
        {"androidBanner", &a.androidBanner},
        {"iosBanner", &a.iosBanner},
        {"androidRewarded", &a.androidRewarded},
        {"iosRewarded", &a.iosRewarded}};
    for (const auto& [key, value] : j.items()) {
        bool known = false;
        for (const auto& [name, target] : fields) {
            if (key != name) continue;
            Codec<std::string>::Load(value, refs, *target);
            known = true;
        }
        if (!known) throw CodecError("unknown advertising unit '" + key + "'");
    }
    out = std::move(a);
}

}  // namespace engine
