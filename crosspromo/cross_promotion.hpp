#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crosspromo/feed.hpp"
#include "engine/core/component.hpp"
#include "engine/data/codec.hpp"
#include "engine/net/http.hpp"
#include "engine/sequence/sequence.hpp"
#include "engine/ui/texture.hpp"

namespace engine {
class Registry;
}

namespace game {

// An app of the makers on the offer wall.
struct GameOfferWall {
    std::string appName;
    std::string appLink;
    engine::TexturePtr appIcon;
};

// A full-screen picture for the start or the exit, with its app's store link.
struct GameInterstitial {
    std::string appLink;
    engine::TexturePtr appInterstitial;
};

// Where the feed and the probe are, when the start-up was told (the command line); otherwise the
// component keeps the values of its scene data.
struct CrossPromotionSettings {
    std::optional<std::string> feedUrl;
    std::optional<std::string> probeUrl;
};

// Fetches the makers' promotion feed once it is created: first a probe of whether the network
// answers at all, then the feed twice, once for the offer wall's apps and once for the start and
// exit pictures, into class-wide lists and flags that the offer wall and the interstitials read.
// One countdown bounds every request; a request still running when it runs out has failed.
class CrossPromotion : public engine::Component {
  public:
    static constexpr const char* kDefaultProbeUrl = "https://www.gstatic.com/generate_204";
    // The limits of every request, besides the countdown: the feed and the probe, and the
    // pictures the feed names.
    static engine::HttpLimits FeedLimits();
    static engine::HttpLimits PictureLimits(int maxSide);
    // The largest pictures the game can show, pixels on a side: an icon of the offer wall (about
    // 250 on a 1080 x 1920 screen), a full-screen picture. Larger ones are refused.
    static constexpr int kIconSide = 512;
    static constexpr int kInterstitialSide = 2048;
    // Icons whose request fails at once, handled in one frame before the next.
    static constexpr int kIconsAtOncePerFrame = 32;

    float timeToWait = 5;
    float timerTime = 0;
    bool timerExpired = true;
    std::string workAsset;
    std::vector<engine::TexturePtr> interstitialSprites;
    std::vector<std::string> interstitialLinks;
    std::string feedUrl;
    std::string probeUrl = kDefaultProbeUrl;

    static engine::Ref<CrossPromotion> instance;
    static bool internetOn;
    static bool offerwallInitialized;
    static bool interstitialInitialized;
    static bool hasData;
    static bool hasDataInterstitial;
    static std::vector<GameOfferWall> ListGamesOfferWall;
    static std::vector<GameInterstitial> ListGamesInterstitial;
    static CrossPromotionSettings settings;

    // The current component, or the first active one in the loaded scenes.
    static CrossPromotion* Instance();
    // Back to the class-wide state of a new run of the app (tests and benchmarks start many).
    static void ResetClassWide();

    void Awake() override;
    void Update() override { TimerTick(); }

    void SetTimer();
    void TimerTick();

    engine::Sequence checkInternetConnection();
    engine::Sequence GetDataForCrossPromotionOfferWall();
    engine::Sequence GetDataForCrossPromotionInterstitial();

    // Fills the offer wall's items under `root` from ListGamesOfferWall.
    void InitializeOfferWall(engine::GameObject* root);
    // Put the start or the exit picture and its link into the interstitial popup.
    void InitializeStartInterstitial() { InitializeInterstitial(true); }
    void InitializeExitInterstitial() { InitializeInterstitial(false); }

    static constexpr const char* kOfferWallListPath =
        "PopUps/PopUpCrossPromotionOfferWall/AnimationHolder/Body/ContentHolder/ContentBg/"
        "ScrollView";
    static constexpr const char* kInterstitialPicturePath =
        "PopUps/PopUpInterstitial/AnimationHolder/Body/ContentHolder/InterstitialPicture";

  private:
    std::shared_ptr<engine::HttpRequest> GetFeed();
    // The picture at a feed address: ".png" appended, the whole address escaped.
    std::shared_ptr<engine::HttpRequest> GetPicture(const std::string& address, int maxSide);
    // The request has finished, or the countdown has run out.
    bool Settled(const engine::HttpRequest& request) const {
        return request.isDone() || timerExpired;
    }
    bool Succeeded(const engine::HttpRequest& request) const {
        return request.isDone() && request.error().empty() && !timerExpired;
    }
    // The picture of a request that succeeded with one.
    engine::TexturePtr PictureOf(const engine::HttpRequest& request) const {
        return Succeeded(request) ? request.texture() : nullptr;
    }
    void InitializeInterstitial(bool start);
    // The offer wall's fill: one app kept (false when out of memory), and the end of a fill that
    // failed.
    static bool KeepApp(const FeedApp& app, engine::TexturePtr icon);
    static void EndOfferWallFailed();
};

void RegisterCrossPromotion(engine::Registry& registry);

}  // namespace game

namespace engine {

// The dump shows the class-wide lists; scripts never set them.
template <>
struct Codec<game::GameOfferWall> {
    static constexpr bool kHoldsReferences = false;
    static Json Save(const game::GameOfferWall& g) {
        return {{"appName", g.appName},
                {"appLink", g.appLink},
                {"appIcon", Codec<TexturePtr>::Save(g.appIcon)}};
    }
    static void Load(const Json&, const RefResolver&, game::GameOfferWall&) {
        throw CodecError("offer wall entries come only from the feed");
    }
};

template <>
struct Codec<game::GameInterstitial> {
    static constexpr bool kHoldsReferences = false;
    static Json Save(const game::GameInterstitial& g) {
        return {{"appLink", g.appLink},
                {"appInterstitial", Codec<TexturePtr>::Save(g.appInterstitial)}};
    }
    static void Load(const Json&, const RefResolver&, game::GameInterstitial&) {
        throw CodecError("interstitial entries come only from the feed");
    }
};

}  // namespace engine
