#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// A reading of the device's clock as a plain calendar value: the date and time the clock shows in
// the device's own time zone, counted in 100 ns ticks from 1970-01-01 00:00:00 of that same
// calendar. There is no conversion to universal time, so moving the time zone moves the reading.
struct LocalDateTime {
    static constexpr std::int64_t kTicksPerSecond = 10'000'000;
    static constexpr std::int64_t kTicksPerDay = 86'400 * kTicksPerSecond;

    struct Parts {
        int year = 1970;
        int month = 1;  // 1..12
        int day = 1;    // 1..31
        int hour = 0;
        int minute = 0;
        int second = 0;
        std::int64_t subsecondTicks = 0;  // 0..9'999'999
    };

    std::int64_t ticks = 0;

    // Null for a date or time that does not exist (February 30, 24:00, ...).
    static std::optional<LocalDateTime> FromParts(const Parts& parts);
    Parts parts() const;

    // YYYY-MM-DDTHH:MM:SS with optional fractional seconds (the runner's --now and clock form);
    // digits beyond the seventh are cut.
    static std::optional<LocalDateTime> ParseIso(std::string_view text);
    std::string ToIso() const;

    LocalDateTime PlusSeconds(double seconds) const;
    double secondsSinceEpoch() const {
        return static_cast<double>(ticks) / static_cast<double>(kTicksPerSecond);
    }

    friend auto operator<=>(const LocalDateTime&, const LocalDateTime&) = default;
};

int DaysInMonth(int year, int month);

}  // namespace engine
