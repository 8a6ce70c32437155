#pragma once

#include <charconv>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

// libc++ (emscripten's) has no floating-point std::to_chars and std::from_chars.
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 20000
#define PUFTERIN_OWN_FLOAT_CHARCONV 1
#endif

// Numbers to text and back without the locale, for the standard libraries that lack the
// floating-point forms of <charconv> (emscripten's libc++ has only the integer ones). Elsewhere
// these are std::to_chars and std::from_chars themselves.

namespace engine {

// ShortestChars: the shortest text that reads back as the same value, as std::to_chars(first,
// last, value); FixedChars the same without an exponent (std::chars_format::fixed). GeneralChars:
// `precision` significant digits, as std::to_chars with std::chars_format::general (printf's %g).
// NumberFromChars: a decimal number, as std::from_chars(first, last, value): no leading space or
// plus sign.

// The same functions on printf and strtod of the "C" locale, for the libraries that lack them.
namespace portable_charconv {

inline std::to_chars_result Put(char* first, char* last, const std::string& text) {
    if (text.size() > static_cast<std::size_t>(last - first))
        return {last, std::errc::value_too_large};
    std::memcpy(first, text.data(), text.size());
    return {first + text.size(), std::errc()};
}

// printf's %.*e, %.*f or %.*g of `value`.
inline std::string Printed(char form, int precision, double value) {
    char buffer[512];
    const int n = form == 'e'   ? std::snprintf(buffer, sizeof buffer, "%.*e", precision, value)
                  : form == 'f' ? std::snprintf(buffer, sizeof buffer, "%.*f", precision, value)
                                : std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
    return std::string(buffer, static_cast<std::size_t>(n > 0 ? n : 0));
}

// The fewest significant digits that read back as `value`, then the shorter of the fixed and the
// scientific forms (fixed on a tie), as the standard's shortest form is chosen.
template <class T>
std::to_chars_result Shortest(char* first, char* last, T value, int maxDigits,
                              bool fixedOnly = false) {
    if (std::isnan(value)) return Put(first, last, std::signbit(value) ? "-nan" : "nan");
    if (std::isinf(value)) return Put(first, last, value < 0 ? "-inf" : "inf");
    if (value == 0) return Put(first, last, std::signbit(value) ? "-0" : "0");
    int digits = 1;
    std::string scientific;
    for (; digits <= maxDigits; ++digits) {
        scientific = Printed('e', digits - 1, static_cast<double>(value));
        const T back = sizeof(T) == sizeof(float)
                           ? static_cast<T>(std::strtof(scientific.c_str(), nullptr))
                           : static_cast<T>(std::strtod(scientific.c_str(), nullptr));
        if (back == value) break;
    }
    const int exponent = std::atoi(scientific.c_str() + scientific.find('e') + 1);
    const int decimals = digits - 1 - exponent;
    std::string fixed = Printed('f', decimals > 0 ? decimals : 0, static_cast<double>(value));
    return Put(first, last, fixedOnly || fixed.size() <= scientific.size() ? fixed : scientific);
}

inline std::to_chars_result ShortestChars(char* first, char* last, float value) {
    return Shortest(first, last, value, 9);
}
inline std::to_chars_result ShortestChars(char* first, char* last, double value) {
    return Shortest(first, last, value, 17);
}
inline std::to_chars_result FixedChars(char* first, char* last, double value) {
    return Shortest(first, last, value, 17, true);
}
inline std::to_chars_result GeneralChars(char* first, char* last, double value, int precision) {
    return Put(first, last, Printed('g', precision, value));
}

// The longest decimal number at the start of [first, last): [-]digits[.digits][e[+-]digits], or
// inf, infinity and nan; the end of its text, or `first` when there is none.
inline const char* DecimalEnd(const char* first, const char* last) {
    const char* at = first;
    if (at != last && *at == '-') ++at;
    auto word = [&](std::string_view w) {
        if (static_cast<std::size_t>(last - at) < w.size()) return false;
        for (std::size_t i = 0; i < w.size(); ++i) {
            if ((at[i] | 0x20) != w[i]) return false;
        }
        return true;
    };
    if (word("infinity")) return at + 8;
    if (word("inf") || word("nan")) return at + 3;
    auto digits = [&] {
        const char* start = at;
        while (at != last && *at >= '0' && *at <= '9')
            ++at;
        return at != start;
    };
    bool any = digits();
    if (at != last && *at == '.') {
        ++at;
        any = digits() || any;
    }
    if (!any) return first;
    if (at != last && (*at == 'e' || *at == 'E')) {
        const char* mantissaEnd = at++;
        if (at != last && (*at == '+' || *at == '-')) ++at;
        if (!digits()) at = mantissaEnd;
    }
    return at;
}

inline std::from_chars_result NumberFromChars(const char* first, const char* last, double& value) {
    const char* end = DecimalEnd(first, last);
    if (end == first) return {first, std::errc::invalid_argument};
    const std::string text(first, end);
    errno = 0;
    const double read = std::strtod(text.c_str(), nullptr);
    if (errno == ERANGE) return {end, std::errc::result_out_of_range};
    value = read;
    return {end, std::errc()};
}

}  // namespace portable_charconv

#ifndef PUFTERIN_OWN_FLOAT_CHARCONV

inline std::to_chars_result ShortestChars(char* first, char* last, float value) {
    return std::to_chars(first, last, value);
}
inline std::to_chars_result ShortestChars(char* first, char* last, double value) {
    return std::to_chars(first, last, value);
}
inline std::to_chars_result FixedChars(char* first, char* last, double value) {
    return std::to_chars(first, last, value, std::chars_format::fixed);
}
inline std::to_chars_result GeneralChars(char* first, char* last, double value, int precision) {
    return std::to_chars(first, last, value, std::chars_format::general, precision);
}
inline std::from_chars_result NumberFromChars(const char* first, const char* last, double& value) {
    return std::from_chars(first, last, value);
}

#else
inline std::to_chars_result ShortestChars(char* first, char* last, float value) {
    return portable_charconv::ShortestChars(first, last, value);
}
inline std::to_chars_result ShortestChars(char* first, char* last, double value) {
    return portable_charconv::ShortestChars(first, last, value);
}
inline std::to_chars_result FixedChars(char* first, char* last, double value) {
    return portable_charconv::FixedChars(first, last, value);
}
inline std::to_chars_result GeneralChars(char* first, char* last, double value, int precision) {
    return portable_charconv::GeneralChars(first, last, value, precision);
}
inline std::from_chars_result NumberFromChars(const char* first, const char* last, double& value) {
    return portable_charconv::NumberFromChars(first, last, value);
}
#endif

}  // namespace engine
