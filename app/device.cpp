/*
 * Checks the clock and culture options, picks a culture from the environment and builds the
 * device. RequireUsableDevice throws the text that CheckDeviceOptions returns, so a Device is made
 * from options already known to parse. The constructor reports nothing itself: a bad value there
 * would only leave the fallback culture, or a clock that was not set.
 */
#include "app/device.hpp"

#include <cstdlib>

#include "app/run_errors.hpp"
#include "engine/system/date_time.hpp"

namespace app {

std::string CheckDeviceOptions(const Options& options) {
    if (options.now && !engine::LocalDateTime::ParseIso(*options.now)) {
        return "--now must be YYYY-MM-DDTHH:MM:SS, optionally with fractional seconds, and a "
               "real date and time, not '" +
               *options.now + "'";
    }
    if (options.locale && !engine::CultureForLocale(*options.locale)) {
        std::string text = "--locale: no culture for '" + *options.locale + "'; known:";
        for (const auto& name : engine::KnownLocales())
            text += ' ' + name;
        return text;
    }
    return "";
}

void RequireUsableDevice(const Options& options) {
    if (auto problem = CheckDeviceOptions(options); !problem.empty())
        throw LaunchError(std::move(problem));
}

engine::CultureFormats MachineCulture() {
    // Numbers and dates are what the game writes: the first of these that is set names the
    // locale they follow.
    for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* value = std::getenv(variable);
        // An empty variable counts as unset. The first non-empty one decides alone: when LC_ALL
        // names an unknown locale, LANG is not tried.
        if (!value || !*value) continue;
        return engine::CultureForLocale(value).value_or(engine::CultureFormats{});
    }
    return {};
}

// The backends take the addresses of the clock and the culture, so those two members are declared
// first: built before the backends and destroyed after them.
Device::Device(const Options& options, std::function<double()> elapsedSeconds,
               engine::UrlOpener* opener, engine::CultureFormats fallback)
    : wallClock_(std::move(elapsedSeconds)),
      culture_(options.locale ? engine::CultureForLocale(*options.locale).value_or(fallback)
                              : std::move(fallback)),
      backends_(&wallClock_, &culture_, opener) {
    if (options.now) {
        if (const auto reading = engine::LocalDateTime::ParseIso(*options.now))
            wallClock_.Set(*reading);
    }
}

}  // namespace app
