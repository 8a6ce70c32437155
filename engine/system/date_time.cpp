/*
 * Converts between a tick count from 1970, calendar fields and ISO text. FromParts is the gate for
 * field values: the ISO parser checks only the shape of the text and leaves ranges to it. The way
 * back splits the ticks into a day and a time within that day, and ToIso prints those fields.
 */
#include "engine/system/date_time.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>

namespace engine {

namespace {

using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, LocalDateTime::kTicksPerSecond>>;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

// Returns 0 for a month outside 1..12, which leaves no valid day and keeps the array index in
// range. 2000 is a leap year, 1900 is not.
int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

std::optional<LocalDateTime> LocalDateTime::FromParts(const Parts& p) {
    if (p.year < 1 || p.year > 9999 || p.month < 1 || p.month > 12 || p.day < 1 ||
        p.day > DaysInMonth(p.year, p.month) || p.hour < 0 || p.hour > 23 || p.minute < 0 ||
        p.minute > 59 || p.second < 0 || p.second > 59 || p.subsecondTicks < 0 ||
        p.subsecondTicks >= kTicksPerSecond) {
        return std::nullopt;
    }
    using namespace std::chrono;
    const auto date = year_month_day(year(p.year), month(static_cast<unsigned>(p.month)),
                                     day(static_cast<unsigned>(p.day)));
    // Days before 1970 are negative, while the time of day is always added forwards. 1970-01-02
    // 00:00:01 gives 864'000'000'000 + 10'000'000 ticks.
    const auto days = sys_days(date).time_since_epoch().count();
    const std::int64_t seconds = (p.hour * 60 + p.minute) * 60 + p.second;
    return LocalDateTime{static_cast<std::int64_t>(days) * kTicksPerDay +
                         seconds * kTicksPerSecond + p.subsecondTicks};
}

LocalDateTime::Parts LocalDateTime::parts() const {
    using namespace std::chrono;
    const auto sinceEpoch = Ticks(ticks);
    // Rounds down, not towards zero, so the rest is never negative. For -1 tick the day is
    // 1969-12-31 and the rest 863'999'999'999 ticks, read as 23:59:59.9999999.
    const auto days = floor<std::chrono::days>(sinceEpoch);
    const auto date = year_month_day(sys_days(days));
    const std::int64_t inDay = (sinceEpoch - days).count();
    const std::int64_t seconds = inDay / kTicksPerSecond;
    Parts p;
    p.year = static_cast<int>(date.year());
    p.month = static_cast<int>(static_cast<unsigned>(date.month()));
    p.day = static_cast<int>(static_cast<unsigned>(date.day()));
    p.hour = static_cast<int>(seconds / 3600);
    p.minute = static_cast<int>(seconds / 60 % 60);
    p.second = static_cast<int>(seconds % 60);
    p.subsecondTicks = inDay % kTicksPerSecond;
    return p;
}

std::optional<LocalDateTime> LocalDateTime::ParseIso(std::string_view s) {
    // Here 'd' stands for any digit and every other character for itself; the offsets given to
    // `field` below follow this layout.
    static constexpr std::string_view kPattern = "dddd-dd-ddTdd:dd:dd";
    if (s.size() < kPattern.size()) return std::nullopt;
    for (std::size_t i = 0; i < kPattern.size(); ++i) {
        if (kPattern[i] == 'd' ? !IsDigit(s[i]) : s[i] != kPattern[i]) return std::nullopt;
    }
    const auto field = [s](std::size_t at, std::size_t width) {
        int value = 0;
        for (std::size_t i = at; i < at + width; ++i)
            value = value * 10 + (s[i] - '0');
        return value;
    };
    Parts p;
    p.year = field(0, 4);
    p.month = field(5, 2);
    p.day = field(8, 2);
    p.hour = field(11, 2);
    p.minute = field(14, 2);
    p.second = field(17, 2);
    if (s.size() > kPattern.size()) {
        const std::string_view fraction = s.substr(kPattern.size());
        // Anything after the seconds must be a "." with at least one digit, so a zone suffix such
        // as "Z" is refused.
        if (fraction.size() < 2 || fraction.front() != '.') return std::nullopt;
        std::int64_t scale = kTicksPerSecond;
        for (const char c : fraction.substr(1)) {
            if (!IsDigit(c)) return std::nullopt;
            // ".25" adds 2 × 1'000'000 and 5 × 100'000 ticks. From the eighth digit on `scale` is
            // 0, so further digits add nothing but must still be digits.
            scale /= 10;
            p.subsecondTicks += (c - '0') * scale;
        }
    }
    return FromParts(p);
}

std::string LocalDateTime::ToIso() const {
    const Parts p = parts();
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d", p.year, p.month, p.day,
                  p.hour, p.minute, p.second);
    std::string text = buffer;
    if (p.subsecondTicks != 0) {
        // Seven places with leading zeros keep each digit's weight: 2'500'000 ticks print as
        // ".2500000" and are trimmed to ".25". The trimming stops in time because the value isn't
        // zero.
        std::snprintf(buffer, sizeof buffer, ".%07lld", static_cast<long long>(p.subsecondTicks));
        std::string fraction = buffer;
        while (fraction.back() == '0')
            fraction.pop_back();
        text += fraction;
    }
    return text;
}

LocalDateTime LocalDateTime::PlusSeconds(double seconds) const {
    // Rounds to the nearest tick; a negative argument moves the reading back.
    const double step = std::round(seconds * static_cast<double>(kTicksPerSecond));
    // Far beyond any calendar the game shows; keeps the sum defined.
    constexpr double kLimit = 1e18;
    // NaN is replaced first because std::fmin would ignore it and return the limit, a huge jump
    // instead of none. Infinities end at the limit, which fits the 64-bit cast.
    const double clamped = std::fmax(-kLimit, std::fmin(kLimit, std::isnan(step) ? 0.0 : step));
    return LocalDateTime{ticks + static_cast<std::int64_t>(clamped)};
}

}  // namespace engine
