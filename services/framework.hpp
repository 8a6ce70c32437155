#pragma once

#include <string>

#include "engine/core/component.hpp"
#include "engine/data/codec.hpp"
#include "engine/sequence/sequence.hpp"
#include "services/cutils.hpp"
#include "services/event_slot.hpp"

namespace engine {
class Registry;
}

namespace game {

// The hub of the app's event hooks. Only scene controllers raise one of them (onEnterScene);
// the others are there for platform services to listen to.
class JobWorker : public engine::Component {
  public:
    EventSlot<const std::string&> onEnterScene;
    EventSlot<> onLink2Store;
    EventSlot<> onDailyGiftReceived;
    EventSlot<> onShowBanner;
    EventSlot<> onCloseBanner;
    EventSlot<> onShowFixedBanner;
    EventSlot<> onShowInterstitial;

    static engine::Ref<JobWorker> instance;

    void Awake() override { instance = this; }
};

// The long-lived object of the shared services: the first one stays across scene loads, any
// later one removes its own object.
class GameMaster : public engine::Component {
  public:
    static engine::Ref<GameMaster> instance;
    void Awake() override;
};

// Advertising unit identifiers per platform and format.
struct Admob {
    std::string androidInterstitial;
    std::string iosInterstitial;
    std::string androidBanner;
    std::string iosBanner;
    std::string androidRewarded;
    std::string iosRewarded;
};

// The game's configuration: the advertising throttle's period, the store identifiers, and the
// addresses the store and social-page links are built on.
class GameConfig : public engine::Component {
  public:
    Admob admob;
    int adPeriod = 0;
    int rewardedVideoPeriod = 0;
    int rewardedVideoAmount = 0;
    std::string androidPackageID;
    std::string iosAppID;
    std::string storeAppDetailsUrl = CUtils::kStoreAppDetailsUrl;
    std::string facebookPageUrl = CUtils::kFacebookPageUrl;

    static engine::Ref<GameConfig> instance;

    void Awake() override { instance = this; }
};

// The base of the scene controllers: it creates the long-lived object when there is none yet,
// reports the scene's entry to the hook hub, and asks for an advertisement when the app comes
// back from the background.
class BaseController : public engine::Component {
  public:
    engine::ObjectRef gameMaster;  // template of the long-lived object
    std::string sceneName;

    void Awake() override;
    void Start() override;
    void OnApplicationPause(bool paused) override;

    // Saves the preference store every 5 s of game time, without end; nothing starts it.
    engine::Sequence SavePrefs();
};

class GameController : public BaseController {};

void RegisterFramework(engine::Registry& registry);

}  // namespace game

namespace engine {

template <>
struct Codec<game::Admob> {
    static constexpr bool kHoldsReferences = false;
    static Json Save(const game::Admob& a);
    static void Load(const Json& j, const RefResolver& refs, game::Admob& out);
};

}  // namespace engine
