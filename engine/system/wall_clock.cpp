#include "engine/system/wall_clock.hpp"

#include <chrono>
#include <ctime>

namespace engine {

LocalDateTime DeviceWallClock::Now() const {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    std::tm local{};
    tzset();  // a TZ changed while the game runs counts from now on
    localtime_r(&seconds, &local);
    // tm_gmtoff is the local offset east of universal time at that moment, daylight saving
    // included.
    const auto sinceEpoch = duration_cast<nanoseconds>(now.time_since_epoch()).count();
    const std::int64_t ticks = sinceEpoch / 100 + static_cast<std::int64_t>(local.tm_gmtoff) *
                                                      LocalDateTime::kTicksPerSecond;
    return LocalDateTime{ticks};
}

void SetWallClock::Set(const LocalDateTime& reading) {
    reading_ = reading;
    setAt_ = elapsedSeconds_ ? elapsedSeconds_() : 0.0;
}

LocalDateTime SetWallClock::Now() const {
    if (!setAt_) return device_.Now();
    const double elapsed = (elapsedSeconds_ ? elapsedSeconds_() : 0.0) - *setAt_;
    return reading_.PlusSeconds(elapsed);
}

}  // namespace engine
