#include "gameplay/timer.hpp"

#include <charconv>
#include <cmath>

#include "engine/core/charconv.hpp"
#include "engine/core/world.hpp"
#include "engine/data/registry.hpp"

namespace game {

using engine::Color;

engine::Ref<Timer> Timer::instance;

namespace {

// A float as the shortest text that reads back the same: 57 prints "57", 2.5 prints "2.5".
std::string DecimalText(float value) {
    char buffer[32];
    auto result = engine::ShortestChars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string TwoDigits(std::string digits, bool pad) {
    return pad ? "0" + digits : digits;
}

}  // namespace

void Timer::Awake() {
    timer = gameObject().GetComponent<engine::Text>();
    videoAvailableChecked = false;
    gameoverCalled = false;
    gamePaused = false;
    instance = this;
}

void Timer::Update() {
    if (gamePaused) return;
    CountDown();
    secondsString = TwoDigits(DecimalText(seconds), seconds < 10);
    auto* label = timer.get();
    if (label) {
        const float alpha = label->color.a;
        if (seconds < 5 && minutes < 1) {
            label->color = Color{1, 0, 0, alpha};
            videoAvailableChecked = true;
        } else {
            label->color = Color{1, 1, 1, alpha};
        }
    }
    // The hundredths overshoot below zero by up to one frame's worth before the next second is
    // taken; the label shows 00 for that frame rather than a minus sign.
    const int hundredths = std::max(0, static_cast<int>(miliseconds));
    milisecondsString = TwoDigits(std::to_string(hundredths), miliseconds < 10);
    if (minutes < 0) {
        if (label) label->text = "0:00";
        if (!gameoverCalled) EndTheGame(*this);
        return;
    }
    if (label) label->text = DecimalText(minutes) + ":" + secondsString + ":" + milisecondsString;
}

// Hundredths are a running float sum of frame steps: after a second of 1/60 s steps they land a
// hair above or below zero. Counting a hair above as zero keeps every second at the frames it
// really lasts, instead of sometimes one frame more.
constexpr float kHundredthsTolerance = 1e-3f;

void Timer::CountDown() {
    if (miliseconds <= kHundredthsTolerance) {
        if (seconds <= 0) {
            seconds = 59;
            minutes -= 1;
        } else {
            seconds -= 1;
        }
        miliseconds = 100;
    }
    miliseconds -= 100 * engine::Time::Now().deltaTime();
}

void Timer::AddTime(float amount) {
    seconds += amount;
    if (seconds >= 60) {
        minutes += std::floor(seconds / 60);
        seconds = std::fmod(seconds, 60.0f);
    } else if (seconds > 0) {
        return;
    } else {
        minutes = 0;
        seconds = 0;
    }
}

void RegisterTimer(engine::Registry& r) {
    engine::TypeBuilder<Timer>(r, "Timer")
        .Field("timer", &Timer::timer)
        .Field("minutes", &Timer::minutes)
        .Field("seconds", &Timer::seconds)
        .Field("miliseconds", &Timer::miliseconds)
        .Field("secondsString", &Timer::secondsString)
        .Field("milisecondsString", &Timer::milisecondsString)
        .Field("gameoverCalled", &Timer::gameoverCalled)
        .Field("gamePaused", &Timer::gamePaused)
        .Field("videoAvailableChecked", &Timer::videoAvailableChecked)
        .Static("instance", &Timer::instance)
        .Op("AddTime", &Timer::AddTime);
}

}  // namespace game
