#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/component.hpp"
#include "engine/data/registry.hpp"
#include "engine/log/log.hpp"
#include "engine/random/random.hpp"

namespace game {

// Doubles and booleans in the preference store, the wall clock as one number, and the times of
// named actions. `CUtils` carries these, and the menu manager carries the very same operations
// under the same names: both classes take them from here, so a value written through one reads
// back through the other.
struct PreferenceClockOps {
    // The local date and time of the device as time elapsed since 1970-01-01 00:00:00, both taken
    // as plain calendar readings (no conversion to universal time), to 100 ns.
    static double GetCurrentTime();  // seconds
    static double GetCurrentTimeInDays();
    static double GetCurrentTimeInMills();

    // A double is kept as its text in the device's number format: 15 significant digits when that
    // reads back as the same double, else 17.
    static void SetDouble(const std::string& key, double value);
    static double GetDouble(const std::string& key, double defaultValue);
    static double GetDouble(const std::string& key);
    // A boolean is kept as the integer 1 or 0; anything but 1 reads as false.
    static void SetBool(const std::string& key, bool value);
    static bool GetBool(const std::string& key, bool defaultValue);

    // An element drawn uniformly from `arr` (a default value, logged, for an empty one).
    template <class Array>
    static typename Array::value_type GetRandom(const Array& arr) {
        if (arr.empty()) {
            engine::Log::Line("GetRandom of an empty array");
            return typename Array::value_type{};
        }
        const int index = engine::Random::Global().Range(0, static_cast<int>(arr.size()));
        return arr[static_cast<std::size_t>(index)];
    }

    // Whether the action may run again: at least `time` whole seconds of wall clock have passed
    // since it was recorded. A never-recorded action is available at once with
    // `availableFirstTime`; without it, the first query starts the wait.
    static bool IsActionAvailable(const std::string& action, std::int32_t time,
                                  bool availableFirstTime);
    static void SetActionTime(const std::string& action);
    static void SetActionTime(const std::string& action, double time);
    static double GetActionTime(const std::string& action);
    static double GetActionDeltaTime(const std::string& action);

  protected:
    static std::string DoubleToString(double target);
    static double StringToDouble(const std::string& target);
};

// The shared utility class: the helpers above, the rate and like markers, store and social-page
// links, the advertising throttle and scene loading by build index. Never placed on an object;
// the component base only lets scripts and buttons reach its class-wide operations.
class CUtils : public engine::Component, public PreferenceClockOps {
  public:
    static void SetRateGame();
    static bool IsGameRated();
    static void SetLikeFbPage(const std::string& id);
    static bool IsLikedFbPage(const std::string& id);
    // Opens the social network's page of `faceID`, then marks it as liked.
    static void LikeFacebookPage(const std::string& faceID);
    // Opens the store's web page of this game (GameConfig's androidPackageID), or of `id`.
    static void OpenStore();
    static void OpenStore(const std::string& id);
    // The store's web page (GameConfig's storeAppDetailsUrl) with the query of a store
    // application's link "market://details?QUERY"; "" for any other address.
    static std::string StoreWebPage(std::string_view marketLink);

    // Asks whether an advertisement may show now (at most one per GameConfig::adPeriod). No
    // advertisement exists in this game and nothing is recorded.
    static void ShowInterstitialAd();
    // Loads the scene of that build index at the end of the frame; with the screen fader asked
    // for, does nothing.
    static void LoadScene(int sceneIndex, bool useScreenFader);
    static void ReloadScene(bool useScreenFader);

    // Defaults of the two link settings (GameConfig carries the ones in use).
    static constexpr const char* kStoreAppDetailsUrl = "https://play.google.com/store/apps/details";
    static constexpr const char* kFacebookPageUrl = "https://www.facebook.com/";
};

// Registers the preference, clock and action-time operations as class-wide operations of `T`
// (CUtils here, MenuManager with the menus).
template <class T>
void AddPreferenceClockOps(engine::TypeBuilder<T>& type) {
    using P = PreferenceClockOps;
    using S = const std::string&;
    type.StaticOp("GetCurrentTime", &P::GetCurrentTime)
        .StaticOp("GetCurrentTimeInDays", &P::GetCurrentTimeInDays)
        .StaticOp("GetCurrentTimeInMills", &P::GetCurrentTimeInMills)
        .StaticOp("SetDouble", &P::SetDouble)
        .StaticOp("GetDouble", static_cast<double (*)(S, double)>(&P::GetDouble))
        .StaticOp("GetDouble", static_cast<double (*)(S)>(&P::GetDouble))
        .StaticOp("SetBool", &P::SetBool)
        .StaticOp("GetBool", &P::GetBool)
        .StaticOp("IsActionAvailable", &P::IsActionAvailable)
        .StaticOp("SetActionTime", static_cast<void (*)(S)>(&P::SetActionTime))
        .StaticOp("SetActionTime", static_cast<void (*)(S, double)>(&P::SetActionTime))
        .StaticOp("GetActionTime", &P::GetActionTime)
        .StaticOp("GetActionDeltaTime", &P::GetActionDeltaTime);
}

void RegisterCUtils(engine::Registry& registry);

}  // namespace game
