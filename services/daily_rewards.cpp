/*
 * Works out, once as the popup's component wakes, which day of a six-day cycle a returning player
 * has reached, and also keeps the coin balance. The decision compares today's date with the text
 * saved under "VremeQuit", which is rewritten on pause, on quit and after a reward has been
 * counted. When a new day is due the popup arrives; collecting starts a coroutine that counts up
 * the label, saves the time and sends the popup off. The cycle day is a static, so collecting
 * relies on Awake having set it.
 */
#include "services/daily_rewards.hpp"

#include <charconv>
#include <limits>

#include "engine/anim/animator.hpp"
#include "engine/core/world.hpp"
#include "engine/data/registry.hpp"
#include "engine/log/log.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/system/date_time_codec.hpp"
#include "engine/system/system.hpp"

namespace game {

std::vector<int> DailyRewards::DailyRewardAmount = {0, 100, 200, 300, 400, 500, 1000};
int DailyRewards::LevelReward = 0;
EventSlot<> CurrencyController::onBalanceChanged;
EventSlot<int> CurrencyController::onBallanceIncreased;

namespace {

constexpr const char* kCounterPath =
    "DailyReward/AnimationHolder/Body/CoinsHolder/AnimationHolder/Text";

engine::PrefStore* Store() {
    auto* world = engine::World::currentOrNull();
    return world ? world->prefs() : nullptr;
}

// An active object by a path of names whose first object may sit anywhere in the scene
// ("Day3/Image" is the image of the cell named Day3, wherever that cell is).
engine::GameObject* FindActive(const std::string& path) {
    return engine::World::current().Find(path);
}

template <class T>
T* FindComponent(const std::string& path) {
    auto* object = FindActive(path);
    auto* component = object ? object->GetComponent<T>() : nullptr;
    if (!component) engine::Log::Line("DailyRewards: nothing to use at " + path);
    return component;
}

// True means an animator was found at the path and told to play, not that it knows the state.
bool Play(const std::string& objectName, const std::string& state) {
    auto* animator = FindComponent<engine::Animator>(objectName);
    if (animator) animator->Play(state);
    return animator != nullptr;
}

int ToInt(const std::string& text) {
    int value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// Callers add in long long first, so the sum cannot overflow before it is limited: 2147483640 +
// 100 comes back as 2147483647.
int Clamp(long long value) {
    constexpr long long kMin = std::numeric_limits<int>::min();
    constexpr long long kMax = std::numeric_limits<int>::max();
    return static_cast<int>(value < kMin ? kMin : value > kMax ? kMax : value);
}

}  // namespace

engine::Ref<DailyRewards> DailyRewards::shown_;

void DailyRewards::Awake() {
    auto* label = FindComponent<engine::Text>(kCounterPath);
    if (!label) return;
    moneyText = label;
    // moneyCounter parses this text as its starting number, so it must be a plain integer.
    label->text = "0";

    const auto today = engine::System().wallClock().Now().parts();
    enterDay = std::to_string(today.day);
    enterMonth = std::to_string(today.month);
    enterYear = std::to_string(today.year);

    auto* store = Store();
    LevelReward = store ? store->GetInt("LevelReward", 0) : 0;
    if (!store || !store->HasKey("VremeQuit")) {
        FirstRun();
        return;
    }
    lastPlayDate = store->GetString("VremeQuit");
    const auto parsed = engine::ParseDateTime(engine::System().culture(), lastPlayDate);
    if (!parsed) {
        engine::Log::Line("VremeQuit \"" + lastPlayDate +
                          "\" is no date and time of this culture; taken as a first start");
        FirstRun();
        return;
    }
    quitTime = *parsed;
    const auto left = quitTime.parts();
    quitDay = std::to_string(left.day);
    quitMonth = std::to_string(left.month);
    quitYear = std::to_string(left.year);

    const Case when = Decide(ToInt(enterDay), ToInt(enterMonth), ToInt(enterYear), ToInt(quitDay),
                             ToInt(quitMonth), ToInt(quitYear));
    switch (when) {
        case Case::Nothing:
            return;
        case Case::NextDay:
            // Day 5 leads to 6, and 6 wraps to 1. After a first run the stored 0 becomes 1.
            LevelReward = LevelReward > 5 ? 1 : LevelReward + 1;
            break;
        case Case::Restart:
        case Case::Missed:
            LevelReward = 1;
            break;
    }
    // The level is saved only after both animators were found. If either is absent, the store
    // keeps the former level although the static has already moved on.
    if (!Play("DailyReward", "DailyRewardArrival")) return;
    showing_ = true;
    shown_ = this;
    SetActiveDay(LevelReward);
    if (!Play("Day" + std::to_string(LevelReward), "DailyRewardDay")) return;
    store->SetInt("LevelReward", LevelReward);
    store->Save();
}

// Level 0 stands for a player with no usable earlier date. The date itself is left to
// StoreQuitTime.
void DailyRewards::FirstRun() {
    LevelReward = 0;
    if (auto* store = Store()) {
        store->SetInt("LevelReward", LevelReward);
        store->Save();
    }
}

// Compares calendar days, not elapsed hours: leaving at 23:50 and returning at 00:10 counts as the
// next day. Day numbers are subtracted only within one month. With day 14 stored, day 15 gives
// NextDay, day 16 gives Missed and day 14 gives Nothing.
DailyRewards::Case DailyRewards::Decide(int tDay, int tMonth, int tYear, int qDay, int qMonth,
                                        int qYear) const {
    if (tYear - qYear > 0) return qDay == 31 && tDay == 1 ? Case::NextDay : Case::Restart;
    if (tMonth == qMonth) {
        const int d = tDay - qDay;
        if (d > 1) return Case::Missed;
        if (d == 1) return Case::NextDay;
        return Case::Nothing;
    }
    // Across a month boundary only the 1st can be the following day, and only if the stored day
    // closed its month: 30 April to 1 May is NextDay, 29 April to 1 May is Restart.
    if (tDay != 1) return Case::Restart;
    switch (qMonth) {
        case 1:
        case 3:
        case 5:
        case 7:
        case 8:
        case 10:
        case 12:
            return qDay == 31 ? Case::NextDay : Case::Restart;
        case 4:
        case 6:
        case 9:
        case 11:
            return qDay == 30 ? Case::NextDay : Case::Restart;
        default:
            return qDay >= 28 ? Case::NextDay : Case::Restart;
    }
}

void DailyRewards::SetActiveDay(int dayNumber) {
    if (auto* image = FindComponent<engine::Image>("Day" + std::to_string(dayNumber) + "/Image")) {
        image->color = engine::Color{255, 255, 255, 1};
    }
}

void DailyRewards::Collect() {
    if (LevelReward <= 5) {
        TakeReward();
    } else {
        rewardCompleted = true;
    }
}

void DailyRewards::TakeReward() {
    // A second call must not start another moneyCounter, as both would write to the same label,
    // each aiming at its own total.
    if (rewardCompleted) return;
    if (LevelReward != 6) {
        if (LevelReward < 0 || LevelReward >= static_cast<int>(DailyRewardAmount.size())) {
            engine::Log::Line("DailyRewards: no reward for day " + std::to_string(LevelReward));
        } else {
            StartCoroutine("moneyCounter",
                           moneyCounter(DailyRewardAmount[static_cast<std::size_t>(LevelReward)]));
        }
    }
    rewardCompleted = true;
}

void DailyRewards::TakeSixthReward() {
    rewardCompleted = true;
}

void DailyRewards::HideAfterSixtDay() {
    PlayDeparture();
}

engine::Sequence DailyRewards::moneyCounter(int kolicina) {
    auto* label = moneyText.get();
    if (!label) co_return;
    int current = 0;
    const auto& shown = label->text;
    const auto read = std::from_chars(shown.data(), shown.data() + shown.size(), current);
    if (read.ec != std::errc() || read.ptr != shown.data() + shown.size()) {
        engine::Log::Line("DailyRewards: the counter shows \"" + shown + "\", not a number");
        co_return;
    }
    const int total = Clamp(static_cast<long long>(current) + kolicina);
    // From "0", an amount of 200 gives steps of 20 and about 0.7 seconds of waiting. For 25 the
    // step is 2, and the count reaches 24 before ending on 25. For 5 the step is 0 and the total
    // appears at once.
    const int step = kolicina / 10;
    while (current != total) {
        // Ten steps for the amounts of the table; an amount that is no multiple of ten ends on
        // its total with a shorter last step instead of counting past it for ever.
        const long long next = static_cast<long long>(current) + step;
        const bool past = step == 0 || (kolicina > 0 ? next > total : next < total);
        current = past ? total : static_cast<int>(next);
        // Fetched again after each wait, because the label can be destroyed in between; the count
        // then runs on without a display.
        if (auto* counter = moneyText.get()) counter->text = std::to_string(current);
        const engine::WaitForSeconds tick(0.07f);
        co_await tick;
    }
    // Saved before the popup leaves, so a start later the same day finds today's date and shows no
    // second popup.
    StoreQuitTime();
    const engine::WaitForSeconds pause(0.2f);
    co_await pause;
    PlayDeparture();
}

bool DailyRewards::PlayDeparture() {
    // Cleared before the animation starts, and even when no animator is found, so popups waiting
    // on PopupShowing are not held up by the departure.
    showing_ = false;
    return Play("DailyReward", "DailyRewardDeparting");
}

bool DailyRewards::PopupShowing() {
    const auto* rewards = shown_.get();
    return rewards && rewards->showing_ && rewards->gameObject().activeInHierarchy();
}

void DailyRewards::StoreQuitTime() {
    timeQuitString =
        engine::FormatDateTime(engine::System().culture(), engine::System().wallClock().Now());
    if (auto* store = Store()) {
        store->SetString("VremeQuit", timeQuitString);
        store->Save();
    }
}

void DailyRewards::OnApplicationPause(bool paused) {
    if (paused) StoreQuitTime();
}

void DailyRewards::OnDestroy() {
    // The engine has no quit hook of its own: the app's quit tears the world down with the quit
    // asked for.
    if (gameObject().world().quitRequested()) StoreQuitTime();
}

// Currency.

int CurrencyController::GetBalance() {
    auto* store = Store();
    return store ? store->GetInt(CURRENCY, DEFAULT_CURRENCY) : DEFAULT_CURRENCY;
}

// Tells no listener. CreditBalance and DebitBalance invoke the slots after this has stored the
// value, so a listener calling GetBalance reads the new amount.
void CurrencyController::SetBalance(int value) {
    if (auto* store = Store()) {
        store->SetInt(CURRENCY, value);
        store->Save();
    }
}

void CurrencyController::CreditBalance(int value) {
    SetBalance(Clamp(static_cast<long long>(GetBalance()) + value));
    if (onBalanceChanged.hasListeners()) onBalanceChanged.Invoke();
    if (onBallanceIncreased.hasListeners()) onBallanceIncreased.Invoke(value);
}

bool CurrencyController::DebitBalance(int value) {
    const long long left = static_cast<long long>(GetBalance()) - value;
    // Spending the whole balance is allowed: 10 minus 10 stores 0, while 10 minus 11 returns false
    // before anything is written.
    if (left < 0) return false;
    SetBalance(Clamp(left));
    if (onBalanceChanged.hasListeners()) onBalanceChanged.Invoke();
    return true;
}

void RegisterDailyRewards(engine::Registry& r) {
    using D = DailyRewards;
    engine::TypeBuilder<D>(r, "DailyRewards")
        .Field("rewardCompleted", &D::rewardCompleted)
        .Field("moneyText", &D::moneyText)
        .Field("quitTime", &D::quitTime)
        .Field("lastPlayDate", &D::lastPlayDate)
        .Field("timeQuitString", &D::timeQuitString)
        .Field("enterDay", &D::enterDay)
        .Field("enterMonth", &D::enterMonth)
        .Field("enterYear", &D::enterYear)
        .Field("quitDay", &D::quitDay)
        .Field("quitMonth", &D::quitMonth)
        .Field("quitYear", &D::quitYear)
        .Static("DailyRewardAmount", &D::DailyRewardAmount)
        .Static("LevelReward", &D::LevelReward)
        .Op("Collect", &D::Collect)
        .Op("TakeReward", &D::TakeReward)
        .Op("TakeSixthReward", &D::TakeSixthReward)
        .Op("HideAfterSixtDay", &D::HideAfterSixtDay)
        .Op("SetActiveDay", &D::SetActiveDay);
    using C = CurrencyController;
    engine::TypeBuilder<C>(r, "CurrencyController")
        .StaticOp("GetBalance", &C::GetBalance)
        .StaticOp("SetBalance", &C::SetBalance)
        .StaticOp("CreditBalance", &C::CreditBalance)
        .StaticOp("DebitBalance", &C::DebitBalance);
}

}  // namespace game
