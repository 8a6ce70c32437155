// The device services of the engine: calendar readings, the culture's number and date texts, the
// wall clock that a run sets.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/system/system.hpp"

namespace {

using engine::CultureForLocale;
using engine::FixedCulture;
using engine::LocalDateTime;

// These tests call the engine's date, number and clock code directly, without a world or frames.
// Texts are parsed and formatted under several cultures, and a parser answers bad input with an
// empty optional. The last two tests cover a clock that counts on from a time it was given, and a
// scope that replaces parts of the shared system object and restores them. This helper reads the
// optional unchecked, so it may only be given locales that have a culture.
FixedCulture Culture(const char* locale) {
    return FixedCulture(*CultureForLocale(locale));
}

TEST(Calendar, ReadingsExistOnlyForRealDatesAndTimes) {
    struct Case {
        const char* iso;
        bool real;
    };
    // 2024 is a leap year and 2023 is not, April has 30 days, and hour 24 is refused. The form is
    // strict as well: a month of one digit or a point with no digits after it fails.
    for (const auto& c : {Case{"2024-02-29T23:59:59", true}, Case{"2023-02-29T10:00:00", false},
                          Case{"2024-04-31T10:00:00", false}, Case{"2024-12-31T24:00:00", false},
                          Case{"1969-12-31T23:59:59.9999999", true},
                          Case{"2024-1-01T00:00:00", false}, Case{"2024-01-01T00:00:00.", false}}) {
        const auto parsed = LocalDateTime::ParseIso(c.iso);
        EXPECT_EQ(parsed.has_value(), c.real) << c.iso;
        if (parsed) {
            // Writing the reading out must give the same text, with all seven digits of a fraction
            // and with none when there is no fraction.
            EXPECT_EQ(parsed->ToIso(), c.iso);
        }
    }
    // One day and one second after the start of 1970 is 86401 s, at ten million ticks each.
    EXPECT_EQ(LocalDateTime::ParseIso("1970-01-02T00:00:01")->ticks, 86401 * 10'000'000LL);
    // This lies 0.75 s before 1970, so its ticks are -7,500,000. The parts must be rounded down
    // and not towards zero to give December 31 and a positive fraction of 2,500,000.
    const auto p = LocalDateTime::ParseIso("1969-12-31T23:59:59.25")->parts();
    EXPECT_EQ(p.year * 10000 + p.month * 100 + p.day, 19691231);
    EXPECT_EQ(p.subsecondTicks, 2'500'000);
}

TEST(CultureTexts, DatesAndTimesReadBackInTheirOwnCultureOnly) {
    const auto when = *LocalDateTime::ParseIso("2024-03-04T21:05:07");
    // Nine minutes past midnight, because a 12-hour culture has to write hour 0 as 12 AM.
    const auto morning = *LocalDateTime::ParseIso("2024-12-31T00:09:00");
    struct Case {
        const char* locale;
        const char* evening;
        const char* midnight;
    };
    for (const auto& c : {Case{"C", "03/04/2024 21:05:07", "12/31/2024 00:09:00"},
                          Case{"en_US.UTF-8", "3/4/2024 9:05:07 PM", "12/31/2024 12:09:00 AM"},
                          Case{"de_DE.UTF-8", "04.03.2024 21:05:07", "31.12.2024 00:09:00"},
                          Case{"sr_RS", "4.3.2024. 21:05:07", "31.12.2024. 00:09:00"}}) {
        const auto culture = Culture(c.locale);
        EXPECT_EQ(engine::FormatDateTime(culture, when), c.evening);
        EXPECT_EQ(engine::FormatDateTime(culture, morning), c.midnight);
        EXPECT_EQ(engine::ParseDateTime(culture, c.evening), when) << c.locale;
        EXPECT_EQ(engine::ParseDateTime(culture, c.midnight), morning) << c.locale;
    }
    EXPECT_FALSE(engine::ParseDateTime(Culture("de_DE"), "3/4/2024 9:05:07 PM"));
    EXPECT_FALSE(engine::ParseDateTime(Culture("en_US"), "04.03.2024 21:05:07"));
    // The form is right for the culture but the date does not exist, so matching the pattern is
    // not enough.
    EXPECT_FALSE(engine::ParseDateTime(Culture("de_DE"), "31.02.2024 10:00:00"));
    EXPECT_FALSE(engine::ParseDateTime(Culture("de_DE"), ""));
}

TEST(CultureTexts, NumbersReadOnlyWithTheCulturesOwnSeparator) {
    const auto comma = Culture("de_DE.UTF-8");
    const auto point = Culture("en_US");
    struct Case {
        const char* text;
        std::optional<double> comma, point;
    };
    // A number without a separator, such as "-2" or "1E+21", reads the same in both. "1.234,5"
    // fails in both, as grouping is not accepted. A missing exponent, a leading space and a value
    // too large for a double are refused too, the last without turning into infinity.
    for (const auto& c :
         {Case{"0,1", 0.1, std::nullopt}, Case{"0.1", std::nullopt, 0.1},
          Case{"1.234,5", std::nullopt, std::nullopt}, Case{"-2", -2.0, -2.0},
          Case{"1E+21", 1e21, 1e21}, Case{"-1,5E-05", -1.5e-5, std::nullopt},
          Case{",5", 0.5, std::nullopt}, Case{"", std::nullopt, std::nullopt},
          Case{"1e", std::nullopt, std::nullopt}, Case{"1E999", std::nullopt, std::nullopt},
          Case{" 1", std::nullopt, std::nullopt}}) {
        // Both sides are optionals, so a refused text matches an expected nullopt.
        EXPECT_EQ(engine::ParseDouble(comma, c.text), c.comma) << c.text;
        EXPECT_EQ(engine::ParseDouble(point, c.text), c.point) << c.text;
    }
    EXPECT_EQ(engine::FormatDouble(comma, -1234.5, 15), "-1234,5");
    // 1e15 has 16 digits, more than the 15 asked for, so it is written with an exponent.
    EXPECT_EQ(engine::FormatDouble(comma, 1e15, 15), "1E+15");
    EXPECT_EQ(engine::FormatDouble(comma, 0.0001, 15), "0,0001");
    EXPECT_EQ(engine::FormatDouble(comma, HUGE_VAL, 15), "Infinity");
    EXPECT_TRUE(std::isinf(*engine::ParseDouble(comma, "-Infinity")));
    // NaN is not equal to itself, so the round trip is checked with isnan.
    EXPECT_TRUE(
        std::isnan(*engine::ParseDouble(comma, engine::FormatDouble(comma, std::nan(""), 15))));
}

TEST(CultureTexts, LocaleNamesAsPlatformsReportThem) {
    EXPECT_EQ(CultureForLocale("de_DE.UTF-8")->name, "de-DE");
    EXPECT_EQ(CultureForLocale("de-de")->name, "de-DE");
    // There is no separate Austrian culture here, so the language decides; the part after the @ is
    // ignored, like the encoding after a point.
    EXPECT_EQ(CultureForLocale("de_AT@euro")->name, "de-DE") << "the language's culture";
    EXPECT_EQ(CultureForLocale("C.UTF-8")->name, "");
    EXPECT_EQ(CultureForLocale("POSIX")->decimalSeparator, ".");
    EXPECT_FALSE(CultureForLocale("xx_YY"));
}

TEST(WallClocks, ASetClockRunsOnWithItsElapsedTime) {
    // Starts at 10 and not 0, so a clock that added the whole elapsed time instead of the time
    // since Set would fail.
    double elapsed = 10;
    engine::SetWallClock clock([&] { return elapsed; });
    EXPECT_FALSE(clock.isSet());
    clock.Set(*LocalDateTime::ParseIso("2024-03-04T23:59:59"));
    elapsed += 1.5;
    // 1.5 s after 23:59:59 carries into the next day.
    EXPECT_EQ(clock.Now().ToIso(), "2024-03-05T00:00:00.5");
    clock.Set(*LocalDateTime::ParseIso("2020-01-01T00:00:00"));  // set back
    // The 1.5 s that passed before the second Set no longer count.
    EXPECT_EQ(clock.Now().ToIso(), "2020-01-01T00:00:00");
}

TEST(Backends, AScopeSetsAndPutsBackTheDevice) {
    auto& system = engine::System();
    // Compared by address, so that the very same culture object has to come back and not just an
    // equal one.
    const auto* before = &system.culture();
    const auto german = Culture("de_DE");
    {
        // The system refers to the given culture and does not copy it, so german has to outlive
        // the scope.
        const engine::ScopedSystemBackends scope(nullptr, &german, nullptr);
        EXPECT_EQ(&system.culture(), &german);
    }
    EXPECT_EQ(&system.culture(), before);
    system.setCulture(nullptr);
    EXPECT_EQ(system.culture().formats().name, "") << "the default is the invariant culture";
}

}  // namespace
