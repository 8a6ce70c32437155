#pragma once

#include <functional>
#include <optional>

#include "engine/system/date_time.hpp"

namespace engine {

// The device's wall clock: the local date and time as the player's phone shows them. It is not
// the game clock (that one stands still at time scale 0); the game reads it for daily rewards and
// for the waits between throttled actions.
class WallClock {
  public:
    virtual ~WallClock() = default;
    virtual LocalDateTime Now() const = 0;
};

// The machine's own clock in the time zone of the standard TZ variable.
class DeviceWallClock final : public WallClock {
  public:
    LocalDateTime Now() const override;
};

// A clock that is set to a reading and runs on from there with an elapsed-time source (headless
// runs give it the game's unscaled time, so a run stays a function of its script). Until it is
// set it reads the device's clock.
class SetWallClock final : public WallClock {
  public:
    explicit SetWallClock(std::function<double()> elapsedSeconds)
        : elapsedSeconds_(std::move(elapsedSeconds)) {}

    // From now on the clock reads `reading`, then moves with the elapsed time.
    void Set(const LocalDateTime& reading);
    bool isSet() const { return setAt_.has_value(); }
    LocalDateTime Now() const override;

  private:
    std::function<double()> elapsedSeconds_;
    LocalDateTime reading_;
    std::optional<double> setAt_;
    DeviceWallClock device_;
};

}  // namespace engine
