#pragma once

#include <functional>

#include "app/options.hpp"
#include "engine/system/culture.hpp"
#include "engine/system/system.hpp"
#include "engine/system/wall_clock.hpp"

namespace app {

// The culture of the machine's locale as the C library picks it (LC_ALL, else LC_NUMERIC, else
// LANG), looked up in the game's culture table; the invariant culture for a locale it does not
// know.
engine::CultureFormats MachineCulture();

// The device the game runs on, current through engine::System() for as long as it lives: the
// wall clock reads --now at start and then runs on with `elapsedSeconds` (the game's unscaled
// time), or reads the machine's clock without --now; the culture is --locale's, else `fallback`;
// links go to `opener`. The options must have passed RequireUsableDevice.
class Device {
  public:
    Device(const Options& options, std::function<double()> elapsedSeconds,
           engine::UrlOpener* opener, engine::CultureFormats fallback = {});

    // The script's `clock` line sets it.
    engine::SetWallClock& wallClock() { return wallClock_; }
    const engine::Culture& culture() const { return culture_; }

  private:
    engine::SetWallClock wallClock_;
    engine::FixedCulture culture_;
    engine::ScopedSystemBackends backends_;
};

}  // namespace app
