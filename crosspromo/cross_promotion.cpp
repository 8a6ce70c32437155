/*
 * Fetches the promotion feed and its pictures over the network and puts them on the offer wall and
 * the interstitial popup. Awake starts a probe; once it settles, two sequences run side by side,
 * each fetching the feed for itself, having it parsed off the frame and loading its pictures one
 * at a time. Results go into class-wide lists and flags, which the Initialize methods copy into
 * the scene's objects. Both sequences share the countdown that Update moves on, so SetTimer in
 * either starts it afresh for both.
 */
#include "crosspromo/cross_promotion.hpp"

#include <new>

#include "crosspromo/feed.hpp"
#include "crosspromo/interstitial.hpp"
#include "crosspromo/offer_wall.hpp"
#include "engine/core/world.hpp"
#include "engine/data/registry.hpp"
#include "engine/net/off_frame.hpp"
#include "engine/net/uri.hpp"
#include "engine/random/random.hpp"
#include "engine/ui/raw_image.hpp"
#include "engine/ui/ui.hpp"
#include "screens/app_objects.hpp"

namespace game {

engine::Ref<CrossPromotion> CrossPromotion::instance;
bool CrossPromotion::internetOn = false;
// The Initialized flags say only that a fetch has ended, well or badly; the hasData flags say
// whether its result may be used. A list can hold entries while its hasData flag is still false.
bool CrossPromotion::offerwallInitialized = false;
bool CrossPromotion::interstitialInitialized = false;
bool CrossPromotion::hasData = false;
bool CrossPromotion::hasDataInterstitial = false;
std::vector<GameOfferWall> CrossPromotion::ListGamesOfferWall;
std::vector<GameInterstitial> CrossPromotion::ListGamesInterstitial;
CrossPromotionSettings CrossPromotion::settings;

namespace {

// A link naming the app's own store identifier promotes the app itself.
bool PromotesThisApp(const std::string& link) {
    return link.find(GlobalVariables::applicationID) != std::string::npos;
}

}  // namespace

engine::HttpLimits CrossPromotion::FeedLimits() {
    engine::HttpLimits limits;
    limits.maxBytes = std::size_t{1} << 20;
    limits.maxSeconds = 20;
    limits.maxRedirects = 5;
    return limits;
}

engine::HttpLimits CrossPromotion::PictureLimits(int maxSide) {
    engine::HttpLimits limits = FeedLimits();
    limits.maxBytes = std::size_t{8} << 20;
    limits.maxImageSide = maxSide;
    limits.picture = true;
    return limits;
}

CrossPromotion* CrossPromotion::Instance() {
    if (!instance) {
        if (auto* world = engine::World::currentOrNull())
            instance = world->FindComponent<CrossPromotion>();
    }
    return instance.get();
}

// Class-wide state outlives the component, so another run in the same process would otherwise
// start with the old lists and flags. settings is emptied too: fill it after this call and before
// Awake, which reads it.
void CrossPromotion::ResetClassWide() {
    instance = engine::Ref<CrossPromotion>();
    internetOn = false;
    offerwallInitialized = false;
    interstitialInitialized = false;
    hasData = false;
    hasDataInterstitial = false;
    ListGamesOfferWall.clear();
    ListGamesInterstitial.clear();
    settings = {};
}

void CrossPromotion::Awake() {
    if (settings.feedUrl) feedUrl = *settings.feedUrl;
    if (settings.probeUrl) probeUrl = *settings.probeUrl;
    instance = this;
    gameObject().setName("CrossPromotion");
    // The sequences and the countdown they depend on may still be running when the next scene
    // loads, so the object has to outlast the scene.
    gameObject().world().DontDestroyOnLoad(&gameObject());
    StartCoroutine("checkInternetConnection", checkInternetConnection());
}

void CrossPromotion::SetTimer() {
    timerExpired = false;
    timerTime = timeToWait;
}

// With timeToWait 5 and frames of 0.5 seconds, the tenth tick reaches 0 and sets timerExpired in
// that same call; further ticks do nothing until SetTimer.
void CrossPromotion::TimerTick() {
    if (timerExpired) return;
    if (timerTime > 0) timerTime -= engine::Time::Now().deltaTime();
    if (timerTime <= 0) timerExpired = true;
}

std::shared_ptr<engine::HttpRequest> CrossPromotion::GetFeed() {
    return engine::HttpRequest::Get(feedUrl, FeedLimits());
}

std::shared_ptr<engine::HttpRequest> CrossPromotion::GetPicture(const std::string& address,
                                                                int maxSide) {
    return engine::HttpRequest::Get(engine::EscapeUri(address + ".png"), PictureLimits(maxSide));
}

engine::Sequence CrossPromotion::checkInternetConnection() {
    SetTimer();
    // With no feed there is nothing to promote, so nothing leaves the device: the probe ends at
    // once, as one that fails at once does, and both feed requests fail.
    auto probe = feedUrl.empty() ? engine::HttpRequest::Failed(probeUrl, "no feed address")
                                 : engine::HttpRequest::Get(probeUrl, FeedLimits());
    while (!Settled(*probe))
        co_await engine::WaitForEndOfFrame();
    // Any answer counts, an error too: only a probe still running when time is up means offline.
    internetOn = probe->isDone();
    probe.reset();
    // internetOn has to be set by now: it is the first thing both sequences look at, and each
    // gives up at once when it is false.
    StartCoroutine("GetDataForCrossPromotionOfferWall", GetDataForCrossPromotionOfferWall());
    StartCoroutine("GetDataForCrossPromotionInterstitial", GetDataForCrossPromotionInterstitial());
}

// Each way out sets offerwallInitialized. Apps are appended while later icons still load, over
// many frames, so hasData turns true only at the end.
engine::Sequence CrossPromotion::GetDataForCrossPromotionOfferWall() {
    if (!internetOn) {
        hasData = false;
        offerwallInitialized = true;
        co_return;
    }
    auto feed = GetFeed();
    // The countdown must be restarted before the first Settled: one left run out by an earlier
    // request would end this wait at once.
    SetTimer();
    while (!Settled(*feed))
        co_await engine::WaitForEndOfFrame();
    // A feed that is done but finds the countdown run out counts as failed, since Succeeded asks
    // for both.
    if (!Succeeded(*feed)) {
        offerwallInitialized = true;
        hasData = false;
        co_return;
    }
    // The other sequence writes workAsset as well. The reading works on its own copy, captured by
    // value, so a change of the member meanwhile doesn't reach it.
    workAsset = feed->text();
    feed.reset();
    // A feed that can't be read whole counts as a failed request: nothing of it is used. So does
    // one that runs the device out of memory on the way (the reading then gives nothing).
    // Read off the frame: a large feed takes longer than a frame has.
    auto reading = engine::OffFrame<std::optional<std::vector<FeedApp>>>::Start(
        [text = workAsset] { return ReadFeedApps(text); });
    // The countdown bounds the network only. If it runs out during the reading nothing changes, as
    // SetTimer starts it again for each icon.
    while (!reading->ready())
        co_await engine::WaitForEndOfFrame();
    auto apps = std::move(reading->result());
    reading.reset();
    if (!apps) {
        EndOfferWallFailed();
        co_return;
    }
    // Icons that fail at once take no time of the network, but thousands of them would still
    // fill a frame: a few each frame.
    int atOnce = 0;
    // Icons load one after another, which keeps the list in feed order. An app whose icon fails is
    // passed over, and the rest go on.
    for (const auto& app : *apps) {
        if (PromotesThisApp(app.link)) continue;
        // With 70 icons that all fail at once, the loop lets a frame pass before the 33rd and the
        // 65th.
        if (atOnce == kIconsAtOncePerFrame) {
            atOnce = 0;
            co_await engine::WaitForEndOfFrame();
        }
        auto icon = GetPicture(app.icon, kIconSide);
        SetTimer();
        if (Settled(*icon)) ++atOnce;
        while (!Settled(*icon)) {
            atOnce = 0;
            co_await engine::WaitForEndOfFrame();
        }
        auto picture = PictureOf(*icon);
        if (picture && !KeepApp(app, std::move(picture))) {
            EndOfferWallFailed();
            co_return;
        }
    }
    // Thousands of entries take a while to free too.
    engine::RunOffFrame([read = std::move(*apps)] {});
    // Reached even when no icon arrived: hasData is then true over an empty list, which readers of
    // the list have to allow for.
    offerwallInitialized = true;
    hasData = true;
}

bool CrossPromotion::KeepApp(const FeedApp& app, engine::TexturePtr icon) {
    // Copying the strings and growing the list can both run out of memory. Caught here, that ends
    // the fill through EndOfferWallFailed instead of leaving the coroutine as an exception.
    try {
        ListGamesOfferWall.push_back({app.name, app.link, std::move(icon)});
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Apps kept before the failure are dropped too, so no half-filled list is left behind.
void CrossPromotion::EndOfferWallFailed() {
    ListGamesOfferWall.clear();
    offerwallInitialized = true;
    hasData = false;
}

// hasDataInterstitial follows the exit picture alone. Both arrive: two entries, flag true. Only
// the exit: one entry, flag true. Only the start: one entry, flag false. InitializeInterstitial
// tells these cases apart by flag and size.
engine::Sequence CrossPromotion::GetDataForCrossPromotionInterstitial() {
    if (!internetOn) {
        hasDataInterstitial = false;
        interstitialInitialized = true;
        co_return;
    }
    auto feed = GetFeed();
    SetTimer();
    while (!Settled(*feed))
        co_await engine::WaitForEndOfFrame();
    if (!Succeeded(*feed)) {
        hasDataInterstitial = false;
        interstitialInitialized = true;
        co_return;
    }
    workAsset = feed->text();
    feed.reset();
    auto reading = engine::OffFrame<std::optional<FeedInterstitials>>::Start(
        [text = workAsset] { return ReadFeedInterstitials(text); });
    while (!reading->ready())
        co_await engine::WaitForEndOfFrame();
    const auto pair = std::move(reading->result());
    reading.reset();
    // An unreadable feed, or a pair in which either picture promotes this app: no picture at all.
    if (!pair || PromotesThisApp(pair->start.link) || PromotesThisApp(pair->exit.link)) {
        hasDataInterstitial = false;
        interstitialInitialized = true;
        co_return;
    }
    GameInterstitial start{pair->start.link, nullptr};
    auto startPicture = GetPicture(pair->start.interstitial, kInterstitialSide);
    SetTimer();
    while (!Settled(*startPicture))
        co_await engine::WaitForEndOfFrame();
    if (auto picture = PictureOf(*startPicture)) {
        start.appInterstitial = std::move(picture);
        // Added before the exit picture is even asked for, so with both present the start is entry
        // 0 and the exit entry 1, the indexes InitializeInterstitial uses.
        ListGamesInterstitial.push_back(std::move(start));
    }
    startPicture.reset();

    GameInterstitial exit{pair->exit.link, nullptr};
    auto exitPicture = GetPicture(pair->exit.interstitial, kInterstitialSide);
    SetTimer();
    while (!Settled(*exitPicture))
        co_await engine::WaitForEndOfFrame();
    if (auto picture = PictureOf(*exitPicture)) {
        exit.appInterstitial = std::move(picture);
        ListGamesInterstitial.push_back(std::move(exit));
        hasDataInterstitial = true;
    }
    // Set last, since CrossPromotionOccasions goes by the list as soon as this is true.
    interstitialInitialized = true;
}

// Entries and items are paired by position. Ten entries on a wall of six items fill items 0 to 5
// and stop at entry 6; with fewer entries than items, the remaining items keep what they held. An
// item that lacks its icon, name or link component also ends the fill there.
void CrossPromotion::InitializeOfferWall(engine::GameObject* root) {
    if (!hasData) return;
    for (std::size_t i = 0; i < ListGamesOfferWall.size(); ++i) {
        const auto& game = ListGamesOfferWall[i];
        auto* list = root ? root->FindChild(kOfferWallListPath) : nullptr;
        // Entries beyond the last item stay off the wall.
        auto* item = list ? list->child(static_cast<int>(i)) : nullptr;
        if (!item) return;
        auto* iconObject = item->child(1);
        auto* icon = iconObject ? iconObject->GetComponent<engine::RawImage>() : nullptr;
        if (!icon) return;
        icon->texture = game.appIcon;
        auto* nameObject = item->child(2);
        auto* name = nameObject ? nameObject->GetComponent<engine::Text>() : nullptr;
        if (!name) return;
        name->text = game.appName;
        auto* link = item->GetComponent<OfferWallLink>();
        if (!link) return;
        link->appLink = game.appLink;
    }
}

void CrossPromotion::InitializeInterstitial(bool start) {
    auto* canvas = gameObject().world().Find("Canvas");
    auto* picture = canvas ? canvas->FindChild(kInterstitialPicturePath) : nullptr;
    auto* image = picture ? picture->GetComponent<engine::RawImage>() : nullptr;
    auto* link = picture ? picture->GetComponent<InterstitialLink>() : nullptr;
    if (!image || !link) return;
    if (hasDataInterstitial && ListGamesInterstitial.size() == 2) {
        const auto& entry = ListGamesInterstitial[start ? 0 : 1];
        image->texture = entry.appInterstitial;
        link->appLink = entry.appLink;
    } else if (hasDataInterstitial) {
        image->texture = start ? link->startInterstitial : link->exitInterstitial;
        link->appLink = start ? link->startInterstitialLink : link->exitInterstitialLink;
    } else {
        if (interstitialLinks.empty()) return;
        const auto k = static_cast<std::size_t>(
            engine::Random::Global().Range(0, static_cast<int>(interstitialLinks.size())));
        // One k picks from both lists, so the picture keeps its link; the Validate check in
        // RegisterCrossPromotion holds the lists to equal length.
        image->texture = interstitialSprites[k];
        link->appLink = interstitialLinks[k];
    }
}

// The strings are the names the registry knows the members by; settings is not among them. Three
// sprites with two links make Validate throw, saying "has 2 links for 3 interstitialSprites".
void RegisterCrossPromotion(engine::Registry& r) {
    engine::TypeBuilder<CrossPromotion>(r, "CrossPromotion")
        .Field("timeToWait", &CrossPromotion::timeToWait)
        .Field("timerTime", &CrossPromotion::timerTime)
        .Field("timerExpired", &CrossPromotion::timerExpired)
        .DataField("workAsset", &CrossPromotion::workAsset)
        .Field("interstitialSprites", &CrossPromotion::interstitialSprites)
        .Field("interstitialLinks", &CrossPromotion::interstitialLinks)
        .Field("feedUrl", &CrossPromotion::feedUrl)
        .Field("probeUrl", &CrossPromotion::probeUrl)
        .Static("instance", &CrossPromotion::instance)
        .Static("internetOn", &CrossPromotion::internetOn)
        .Static("offerwallInitialized", &CrossPromotion::offerwallInitialized)
        .Static("interstitialInitialized", &CrossPromotion::interstitialInitialized)
        .Static("hasData", &CrossPromotion::hasData)
        .Static("hasDataInterstitial", &CrossPromotion::hasDataInterstitial)
        .Static("ListGamesOfferWall", &CrossPromotion::ListGamesOfferWall)
        .Static("ListGamesInterstitial", &CrossPromotion::ListGamesInterstitial)
        .Op("SetTimer", &CrossPromotion::SetTimer)
        .Op("TimerTick", &CrossPromotion::TimerTick)
        .Op("InitializeOfferWall", &CrossPromotion::InitializeOfferWall)
        .Op("InitializeStartInterstitial", &CrossPromotion::InitializeStartInterstitial)
        .Op("InitializeExitInterstitial", &CrossPromotion::InitializeExitInterstitial)
        .Validate([](const CrossPromotion& c) {
            // Each built-in picture goes with the link at the same place.
            if (c.interstitialSprites.size() != c.interstitialLinks.size())
                throw engine::FieldError(
                    "interstitialLinks",
                    "has " + std::to_string(c.interstitialLinks.size()) + " links for " +
                        std::to_string(c.interstitialSprites.size()) + " interstitialSprites");
        });
}

}  // namespace game
