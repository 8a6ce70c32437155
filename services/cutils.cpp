/*
 * Offers scripts static helpers for clock times, typed preferences, waiting periods between
 * actions, markers, links and scene loading. Doubles are kept in the preferences as text, and the
 * waiting periods build on that: an action's last time is a double stored under its name plus
 * "_time", compared with the wall clock. Everything stored goes through Store, so without a world
 * or a store writes are dropped and reads give their fallback. Links take their addresses from
 * GameConfig when there is one and mostly fall back to built-in constants when there is not.
 */
#include "services/cutils.hpp"

#include <cmath>
#include <limits>
#include <optional>

#include "engine/core/world.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/system/system.hpp"
#include "services/framework.hpp"

namespace game {

namespace {

// Null when there is no current world or it has no preferences; each caller checks for that, so
// these helpers can be called before a world exists.
engine::PrefStore* Store() {
    auto* world = engine::World::currentOrNull();
    return world ? world->prefs() : nullptr;
}

// The stored text of a double, read in the current number format: empty text is 0. A text that
// does not read as a number (written under another culture, or damaged) counts as missing.
std::optional<double> ParseStoredText(const std::string& key, const std::string& text) {
    if (text.empty()) return 0.0;
    if (auto value = engine::ParseDouble(engine::System().culture(), text)) return value;
    engine::Log::Line("The preference " + key + " holds \"" + text +
                      "\", not a number in this culture; read as missing");
    return std::nullopt;
}

// The double under `key`; null when it is missing or does not read as one.
std::optional<double> ReadDouble(const std::string& key) {
    auto* store = Store();
    if (!store || !store->HasKey(key)) return std::nullopt;
    const auto value = store->Get(key);
    // Only a value stored as text counts. An integer under the same key, as SetBool or SetInt
    // leaves it, is logged and read as missing.
    const auto* text = value ? std::get_if<std::string>(&*value) : nullptr;
    if (!text) {
        engine::Log::Line("The preference " + key + " holds no number text; read as missing");
        return std::nullopt;
    }
    return ParseStoredText(key, *text);
}

// A difference of clock values as whole seconds, cut toward zero; beyond the 32-bit range it
// stays at the range's end (a clock set far back never wraps round to "available").
std::int32_t WholeSeconds(double seconds) {
    constexpr double kMax = static_cast<double>(std::numeric_limits<std::int32_t>::max());
    constexpr double kMin = static_cast<double>(std::numeric_limits<std::int32_t>::min());
    // NaN would fail both range checks below and reach the cast, which is undefined for it. The
    // lowest value makes a waiting period count as not yet over.
    if (std::isnan(seconds)) return std::numeric_limits<std::int32_t>::min();
    const double whole = std::trunc(seconds);
    // The range is checked while the value is still a double, because casting one that does not
    // fit is undefined. 29.9 gives 29 and -2.7 gives -2.
    if (whole >= kMax) return std::numeric_limits<std::int32_t>::max();
    if (whole <= kMin) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(whole);
}

// Percent-escapes everything but the unreserved characters, so that an identifier stays one
// query value or one path segment whatever it holds.
std::string EscapeComponent(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        // `char` may be signed, and a negative value shifted right would index outside kHex. As an
        // unsigned byte, a space (0x20) becomes "%20" and '&' (0x26) becomes "%26".
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || c == '-' || c == '.' || c == '_' ||
                                c == '~';
        if (unreserved) {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        }
    }
    return out;
}

// Kept as a double so that the divisions below keep their fractions; dividing two integers would
// cut them off.
constexpr double kTicksPerSecond = static_cast<double>(engine::LocalDateTime::kTicksPerSecond);

}  // namespace

// Clock.

double PreferenceClockOps::GetCurrentTime() {
    return static_cast<double>(engine::System().wallClock().Now().ticks) / kTicksPerSecond;
}

double PreferenceClockOps::GetCurrentTimeInDays() {
    return static_cast<double>(engine::System().wallClock().Now().ticks) /
           static_cast<double>(engine::LocalDateTime::kTicksPerDay);
}

double PreferenceClockOps::GetCurrentTimeInMills() {
    // A thousandth of the ticks in a second is the ticks in a millisecond, so this divides once
    // and keeps the fraction.
    return static_cast<double>(engine::System().wallClock().Now().ticks) /
           (kTicksPerSecond / 1000.0);
}

// Typed preferences.

std::string PreferenceClockOps::DoubleToString(double target) {
    const auto& culture = engine::System().culture();
    // Tries the short form first and keeps it only if it reads back as the same value. 0.1 passes
    // with 15 digits; 0.1 + 0.2 would read back as 0.3, so it is written with 17, enough to
    // restore any finite double.
    std::string text = engine::FormatDouble(culture, target, 15);
    const auto back = engine::ParseDouble(culture, text);
    // NaN is not equal to itself, so it needs its own test to count as read back.
    const bool exact = back && (*back == target || (std::isnan(*back) && std::isnan(target)));
    if (!exact) text = engine::FormatDouble(culture, target, 17);
    return text;
}

double PreferenceClockOps::StringToDouble(const std::string& target) {
    // "text" only stands in for the key in the log line; text that is no number gives 0.
    return ParseStoredText("text", target).value_or(0.0);
}

void PreferenceClockOps::SetDouble(const std::string& key, double value) {
    if (auto* store = Store()) store->SetString(key, DoubleToString(value));
}

double PreferenceClockOps::GetDouble(const std::string& key, double defaultValue) {
    return ReadDouble(key).value_or(defaultValue);
}

double PreferenceClockOps::GetDouble(const std::string& key) {
    return GetDouble(key, 0);
}

void PreferenceClockOps::SetBool(const std::string& key, bool value) {
    if (auto* store = Store()) store->SetInt(key, value ? 1 : 0);
}

bool PreferenceClockOps::GetBool(const std::string& key, bool defaultValue) {
    auto* store = Store();
    const int fallback = defaultValue ? 1 : 0;
    // Only a stored 1 is true. A stored 2 is false even when the default is true, since the
    // default is used only when the lookup falls back.
    return (store ? store->GetInt(key, fallback) : fallback) == 1;
}

// Action times.

bool PreferenceClockOps::IsActionAvailable(const std::string& action, std::int32_t time,
                                           bool availableFirstTime) {
    // With 100.0 recorded and a `time` of 30, a clock at 129.9 gives 29 whole seconds and the
    // action must wait; at 130.0 it is available. A positive answer does not renew the record, so
    // the caller has to call SetActionTime to start the next wait.
    if (const auto recorded = ReadDouble(action + "_time")) {
        return WholeSeconds(GetCurrentTime() - *recorded) >= time;
    }
    if (availableFirstTime) return true;
    // An action with no readable time starts its wait now; without this record each later call
    // would find nothing again and the action would never become available.
    SetActionTime(action);
    return false;
}

void PreferenceClockOps::SetActionTime(const std::string& action) {
    SetActionTime(action, GetCurrentTime());
}

void PreferenceClockOps::SetActionTime(const std::string& action, double time) {
    SetDouble(action + "_time", time);
}

double PreferenceClockOps::GetActionTime(const std::string& action) {
    return GetDouble(action + "_time", 0);
}

double PreferenceClockOps::GetActionDeltaTime(const std::string& action) {
    // A missing time reads as 0, so an action never recorded gives 0 and not the whole clock
    // value. Otherwise the result keeps its fraction and is negative if the clock was set back.
    if (GetActionTime(action) == 0) return 0;
    return GetCurrentTime() - GetActionTime(action);
}

// Markers and links.

void CUtils::SetRateGame() {
    // This marker is separate from the "alreadyRated" key that Rate writes; setting one does not
    // set the other.
    if (auto* store = Store()) store->SetInt("rate_game", 1);
}

bool CUtils::IsGameRated() {
    auto* store = Store();
    return store && store->GetInt("rate_game", 0) == 1;
}

void CUtils::SetLikeFbPage(const std::string& id) {
    if (auto* store = Store()) store->SetInt("like_page_" + id, 1);
}

bool CUtils::IsLikedFbPage(const std::string& id) {
    auto* store = Store();
    return store && store->GetInt("like_page_" + id, 0) == 1;
}

void CUtils::LikeFacebookPage(const std::string& faceID) {
    auto* config = GameConfig::instance.get();
    const std::string prefix = config ? config->facebookPageUrl : kFacebookPageUrl;
    engine::OpenUrl(prefix + EscapeComponent(faceID));
    // Marks the page as liked once the link has been handed over; what the player does on the page
    // is not checked.
    SetLikeFbPage(faceID);
}

void CUtils::OpenStore() {
    auto* config = GameConfig::instance.get();
    // Unlike the overload with an id, this one has no fallback, because the package id comes from
    // the config itself.
    if (!config) {
        engine::Log::Line("OpenStore: no GameConfig in the scene");
        return;
    }
    OpenStore(config->androidPackageID);
}

void CUtils::OpenStore(const std::string& id) {
    auto* config = GameConfig::instance.get();
    const std::string page = config ? config->storeAppDetailsUrl : kStoreAppDetailsUrl;
    engine::OpenUrl(page + "?id=" + EscapeComponent(id));
}

std::string CUtils::StoreWebPage(std::string_view marketLink) {
    constexpr std::string_view kDetails = "market://details?";
    if (!marketLink.starts_with(kDetails) || marketLink.size() == kDetails.size()) return "";
    auto* config = GameConfig::instance.get();
    const std::string page = config ? config->storeAppDetailsUrl : kStoreAppDetailsUrl;
    return page + "?" + std::string(marketLink.substr(kDetails.size()));
}

// Advertising throttle and scene loading.

void CUtils::ShowInterstitialAd() {
    auto* config = GameConfig::instance.get();
    // The waiting period comes from the config, so without one there is nothing to check against.
    if (!config) {
        engine::Log::Line("ShowInterstitialAd: no GameConfig in the scene");
        return;
    }
    // The answer would decide whether an advertisement shows; the game has none.
    (void)IsActionAvailable("show_ads", config->adPeriod, true);
}

void CUtils::LoadScene(int sceneIndex, bool useScreenFader) {
    if (useScreenFader) return;
    auto* world = engine::World::currentOrNull();
    if (!world) return;
    // A scene that cannot be loaded is logged and the current call returns normally; exceptions of
    // other types still reach the caller.
    try {
        world->scenes().LoadScene(sceneIndex);
    } catch (const engine::SceneError& e) {
        engine::Log::Line(std::string("Can't load scene: ") + e.what());
    }
}

void CUtils::ReloadScene(bool useScreenFader) {
    auto* world = engine::World::currentOrNull();
    if (!world) return;
    // Goes through LoadScene so that a failed reload is logged in the same way.
    LoadScene(world->scenes().activeSceneIndex(), useScreenFader);
}

void RegisterCUtils(engine::Registry& r) {
    using S = const std::string&;
    engine::TypeBuilder<CUtils> type(r, "CUtils");
    // The clock and preference operations are added to the same builder as the ones below, so
    // scripts reach them all under "CUtils". The casts further down choose between the two
    // OpenStore overloads, whose bare name would be ambiguous.
    AddPreferenceClockOps(type);
    type.StaticOp("SetRateGame", &CUtils::SetRateGame)
        .StaticOp("IsGameRated", &CUtils::IsGameRated)
        .StaticOp("SetLikeFbPage", &CUtils::SetLikeFbPage)
        .StaticOp("IsLikedFbPage", &CUtils::IsLikedFbPage)
        .StaticOp("LikeFacebookPage", &CUtils::LikeFacebookPage)
        .StaticOp("OpenStore", static_cast<void (*)()>(&CUtils::OpenStore))
        .StaticOp("OpenStore", static_cast<void (*)(S)>(&CUtils::OpenStore))
        .StaticOp("ShowInterstitialAd", &CUtils::ShowInterstitialAd)
        .StaticOp("LoadScene", &CUtils::LoadScene)
        .StaticOp("ReloadScene", &CUtils::ReloadScene);
}

}  // namespace game
