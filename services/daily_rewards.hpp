#pragma once

#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/sequence/sequence.hpp"
#include "engine/system/date_time.hpp"
#include "engine/ui/ui.hpp"
#include "services/event_slot.hpp"

namespace engine {
class Registry;
}

namespace game {

// The daily reward popup: a player who comes back on the next calendar day gets that day's coins,
// counted up on the popup. Six consecutive days make a cycle; the day after day 6, and any missed
// day, start again at day 1. The day is decided once, when the component is created, from the
// date the app was last left ("VremeQuit").
class DailyRewards : public engine::Component {
  public:
    static std::vector<int> DailyRewardAmount;  // by cycle day, 0..6
    static int LevelReward;                     // the current cycle day, as stored

    bool rewardCompleted = false;
    engine::Ref<engine::Text> moneyText;
    engine::LocalDateTime quitTime;
    std::string lastPlayDate;
    std::string timeQuitString;
    std::string enterDay, enterMonth, enterYear;
    std::string quitDay, quitMonth, quitYear;

    void Awake() override;
    void OnApplicationPause(bool paused) override;
    void OnDestroy() override;

    void Collect();
    void TakeReward();
    void TakeSixthReward();
    void HideAfterSixtDay();
    void SetActiveDay(int dayNumber);
    // Counts the label up by `kolicina` in ten steps, then stores the time and sends the popup
    // away.
    engine::Sequence moneyCounter(int kolicina);
    // Remembers now as the time the app was left.
    void StoreQuitTime();
    // Whether a daily reward popup of the scene is up: from its arrival until its departure
    // begins. Other popups wait for it.
    static bool PopupShowing();

  private:
    enum class Case { Nothing, NextDay, Restart, Missed };
    Case Decide(int tDay, int tMonth, int tYear, int qDay, int qMonth, int qYear) const;
    void FirstRun();
    bool PlayDeparture();

    bool showing_ = false;
    static engine::Ref<DailyRewards> shown_;  // the one whose popup arrived last
};

// The coin balance of the shared services, kept in the preference store.
class CurrencyController : public engine::Component {
  public:
    static constexpr const char* CURRENCY = "ruby";
    static constexpr int DEFAULT_CURRENCY = 10;
    static EventSlot<> onBalanceChanged;
    static EventSlot<int> onBallanceIncreased;

    static int GetBalance();
    static void SetBalance(int value);
    static void CreditBalance(int value);
    // Refuses (false, nothing changed) when the balance would go below zero.
    static bool DebitBalance(int value);
};

void RegisterDailyRewards(engine::Registry& registry);

}  // namespace game
