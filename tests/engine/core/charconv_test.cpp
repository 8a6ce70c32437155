// The browser build's own float <charconv> must write and read exactly what the standard one does
// here: scene data, dumps and the countdown's text go through it.
#include "engine/core/charconv.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <string_view>

namespace {

namespace portable = engine::portable_charconv;

// Gives the expected text. T is kept as float or double because the shortest digits depend on the
// type: 0.1f prints as 0.1, but widened to double it would print as 0.10000000149011612.
template <class T>
std::string Std(T value) {
    char buffer[64];
    // to_chars writes no terminating null, so the string ends at the returned pointer.
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

template <class T>
std::string Own(T value) {
    char buffer[64];
    return std::string(buffer, portable::ShortestChars(buffer, buffer + sizeof buffer, value).ptr);
}

TEST(PortableCharconv, ShortestFormsAreTheStandardOnes) {
    // Beside everyday values stand both zeros, the largest finite float, the smallest normal one,
    // a subnormal and infinity. 100000 is here because its exponent form, 1e+05, is the shorter
    // one.
    const float floats[] = {0.0f,
                            -0.0f,
                            1.0f,
                            57.0f,
                            2.5f,
                            0.1f,
                            120.0f,
                            100000.0f,
                            1e7f,
                            123456789.0f,
                            1e20f,
                            3.4028235e38f,
                            1.17549435e-38f,
                            1e-45f,
                            0.3f,
                            -7.25f,
                            16.666666f,
                            std::numeric_limits<float>::infinity(),
                            1.0f / 3.0f};
    for (const float f : floats)
        EXPECT_EQ(Own(f), Std(f)) << "float " << Std(f);
    const double doubles[] = {
        0.0,     1.0,  0.1,  1.0 / 3.0, 1e21, 1e22, 123456.789, 5e-324, 1.7976931348623157e308,
        -2.5e-7, 1e15, 1e16, 4.35};
    for (const double d : doubles)
        EXPECT_EQ(Own(d), Std(d)) << "double " << Std(d);
}

TEST(PortableCharconv, FixedFormsAreTheStandardOnes) {
    const double values[] = {0.0,  1.0,        1e6,  1000000.5, 0.1,
                             1e-5, 123456.789, 1e21, 2.5e-7,    1.0 / 3.0};
    for (const double v : values) {
        // Fixed form has no exponent, so its length grows with the value: 1e21 already takes 22
        // characters, and the largest double would take 309.
        char own[512], std[512];
        const std::string a(own, portable::FixedChars(own, own + sizeof own, v).ptr);
        const std::string b(std,
                            std::to_chars(std, std + sizeof std, v, std::chars_format::fixed).ptr);
        EXPECT_EQ(a, b) << v;
    }
}

// Precision counts significant digits here, and the exponent form takes over once the exponent
// reaches it: 1234.5678 to 3 digits is 1.23e+03, and 99999 to 4 rounds up to 1e+05. Trailing zeros
// are dropped, so 2.5 to 10 digits stays 2.5.
TEST(PortableCharconv, GeneralFormWithPrecision) {
    const struct {
        double value;
        int precision;
    } cases[] = {{1234.5678, 3}, {0.000123456, 2}, {1e21, 5}, {2.5, 10}, {-0.5, 1}, {99999.0, 4}};
    for (const auto& c : cases) {
        char own[64], std[64];
        const std::string a(own, portable::GeneralChars(own, own + 64, c.value, c.precision).ptr);
        const std::string b(
            std,
            std::to_chars(std, std + 64, c.value, std::chars_format::general, c.precision).ptr);
        EXPECT_EQ(a, b) << c.value << " to " << c.precision << " digits";
    }
}

TEST(PortableCharconv, ReadsWhatFromCharsReads) {
    // from_chars skips no leading space and takes no plus sign, so " 1" and "+1" must fail. "0x10"
    // reads as 0 and stops at the x, and "1e" reads as 1 and stops before the e.
    const std::string_view texts[] = {"0",   "-1.5", "2.5e3", "1e-400", "1e400", "12abc",
                                      "abc", " 1",   "+1",    "0x10",   ".5",    "5.",
                                      "",    "-",    "inf",   "nan",    "1e",    "3.25E+2"};
    for (const auto text : texts) {
        double own = -99, std = -99;
        const auto a = portable::NumberFromChars(text.data(), text.data() + text.size(), own);
        const auto b = std::from_chars(text.data(), text.data() + text.size(), std);
        EXPECT_EQ(a.ec, b.ec) << '"' << text << '"';
        // Compared as offsets, so a mismatch shows how many characters each reader used.
        EXPECT_EQ(a.ptr - text.data(), b.ptr - text.data()) << '"' << text << '"';
        // Values count only after a successful read, and a NaN is left out because it never equals
        // itself.
        if (a.ec == std::errc() && !std::isnan(own)) {
            EXPECT_EQ(own, std) << '"' << text << '"';
        }
    }
}

}  // namespace
