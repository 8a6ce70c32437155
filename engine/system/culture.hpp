#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/system/date_time.hpp"

namespace engine {

// How the device writes numbers, dates and times for its language and region. Patterns use the
// letters d, dd, M, MM, yy, yyyy, H, HH, h, hh, m, mm, s, ss and tt (AM/PM); every other
// character stands for itself.
struct CultureFormats {
    std::string name = "";  // "" is the invariant culture
    std::string decimalSeparator = ".";
    std::string negativeSign = "-";
    std::string shortDatePattern = "MM/dd/yyyy";
    std::string longTimePattern = "HH:mm:ss";
    std::string amDesignator = "AM";
    std::string pmDesignator = "PM";
};

// The device culture, a backend: the platform sets the current one from the device's settings.
class Culture {
  public:
    virtual ~Culture() = default;
    virtual const CultureFormats& formats() const = 0;
};

class FixedCulture final : public Culture {
  public:
    FixedCulture() = default;
    explicit FixedCulture(CultureFormats formats) : formats_(std::move(formats)) {}
    const CultureFormats& formats() const override { return formats_; }

  private:
    CultureFormats formats_;
};

// The formats of a locale name as the platform reports it ("de_DE.UTF-8", "en-US", "C"); null
// for a culture the game does not know.
std::optional<CultureFormats> CultureForLocale(std::string_view localeName);
std::vector<std::string> KnownLocales();

// A double in general notation with `significantDigits` digits (fixed-point, exponent notation
// for very large or very small magnitudes), in the culture's number format.
std::string FormatDouble(const Culture& culture, double value, int significantDigits);
// Reads what FormatDouble writes in the same culture; null for any other text (a text written
// with another decimal separator is not read as a different number).
std::optional<double> ParseDouble(const Culture& culture, std::string_view text);

// A date and time as the device shows it: the short date, a space, the long time.
std::string FormatDateTime(const Culture& culture, const LocalDateTime& when);
// Reads what FormatDateTime writes in the same culture; null for anything else.
std::optional<LocalDateTime> ParseDateTime(const Culture& culture, std::string_view text);

}  // namespace engine
