// The window's own blending: premultiplied pixels over the picture, four at a time with the
// clear and opaque runs taken whole, against the blend worked out pixel by pixel.
#include "platform/media/blend.hpp"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using media::blend::FillOver;
using media::blend::Over;
using media::blend::OverTinted;
using media::blend::Premultiply;

// Checks the fast blending of whole rows against slow arithmetic on single bytes. Byte takes a
// pixel apart, with alpha as byte 3; Expected works out one byte of the result in floating point,
// and Picture supplies random premultiplied pixels. Random rows are allowed a difference of one
// per byte, while clear, opaque and single-colour rows must match exactly. The row lengths matter
// as much as the colours, because the code under test works on four pixels at a time.
int Byte(std::uint32_t pixel, int index) {
    return static_cast<int>((pixel >> (8 * index)) & 0xFF);
}

// What a premultiplied source, scaled by the tint (a pixel of whole bytes in its own right),
// leaves over the target: byte by byte.
int Expected(std::uint32_t target, std::uint32_t source, std::uint32_t tint, int index) {
    // The tint scales alpha too, so a faded source also lets more of the target through. Source
    // byte 64 with alpha 255, tint 128 throughout, over 48: 32 + 48 * 127 / 255 = 55.9, which
    // gives 56.
    const auto tinted = [&](int b) { return std::lround(Byte(source, b) * Byte(tint, b) / 255.0); };
    const double through = Byte(target, index) * (255.0 - static_cast<double>(tinted(3))) / 255.0;
    return static_cast<int>(std::lround(static_cast<double>(tinted(index)) + through));
}

// A premultiplied pixel: clear, opaque or in between, as a balloon's edge has them.
std::uint32_t Picture(std::mt19937& random) {
    // A third of the pixels each are clear, opaque and of random alpha, so clear and opaque ones
    // also meet partial ones within a group of four.
    const int kind = static_cast<int>(random() % 3);
    const std::uint32_t alpha = kind == 0 ? 0 : kind == 1 ? 255 : random() % 256;
    // Premultiplying keeps every colour byte at or below the alpha, as the blend expects.
    return Premultiply(alpha << 24 | (random() & 0xFFFFFF));
}

TEST(Blend, EveryByteIsTheSourceScaledByTheTintPlusWhatShowsThrough) {
    struct Case {
        const char* name;
        std::uint32_t tint;
    } const cases[] = {
        {"untinted", 0xFFFFFFFF},   {"greyed", 0xFFE0E0E0},
        {"half faded", 0x80808080}, {"blue shadow at 45 %", 0x730D1B2A},
        {"invisible", 0x00000000},
    };
    // A fixed seed gives the same pixels on each run, so a failure can be repeated.
    std::mt19937 random(11);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Lengths below four, whole multiples of four, and 5 and 13 with one pixel left over.
        for (int count : {1, 3, 4, 5, 8, 13, 64}) {
            std::vector<std::uint32_t> target(static_cast<std::size_t>(count));
            std::vector<std::uint32_t> source(target.size());
            for (auto& t : target)
                t = 0xFF000000u | (random() & 0xFFFFFF);
            for (auto& s : source)
                s = Picture(random);
            // The blend writes in place, and the untouched target is still needed for the expected
            // values.
            auto out = target;
            if (c.tint == 0xFFFFFFFF) {
                Over(out.data(), source.data(), count);
            } else {
                OverTinted(out.data(), source.data(), count, c.tint);
            }
            for (std::size_t i = 0; i < out.size(); ++i) {
                for (int b = 0; b < 4; ++b)
                    EXPECT_NEAR(Byte(out[i], b), Expected(target[i], source[i], c.tint, b), 1)
                        << "pixel " << i << " of " << count << ", byte " << b;
            }
        }
    }
}

TEST(Blend, ClearSourcesLeaveTheTargetAndOpaqueOnesReplaceIt) {
    // Seven pixels make one group of four and a rest of three, so both must keep to the rule.
    const std::vector<std::uint32_t> target = {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0,
                                               0xFF112233, 0xFF445566, 0xFF778899};
    const std::vector<std::uint32_t> clear(target.size(), 0);
    const std::vector<std::uint32_t> opaque(target.size(), 0xFFC08040);
    auto out = target;
    Over(out.data(), clear.data(), static_cast<int>(out.size()));
    EXPECT_EQ(out, target);
    Over(out.data(), opaque.data(), static_cast<int>(out.size()));
    EXPECT_EQ(out, opaque);
    out = target;
    // The random test sends the white tint to Over, so this is where OverTinted meets it.
    OverTinted(out.data(), opaque.data(), static_cast<int>(out.size()), 0xFFFFFFFF);
    EXPECT_EQ(out, opaque);
}

TEST(Blend, AFillIsTheSameAsOverWithOneColour) {
    // Clear, opaque, partly covering and the faintest alpha of 1; the colours are already
    // premultiplied.
    for (const std::uint32_t colour : {0x00000000u, 0xFF243A4Au, 0x73111B2Au, 0x01010101u}) {
        SCOPED_TRACE(colour);
        std::vector<std::uint32_t> filled = {0xFF102030, 0xFF405060, 0xFF708090,
                                             0xFFA0B0C0, 0xFF112233, 0xFF445566};
        auto over = filled;
        const std::vector<std::uint32_t> source(filled.size(), colour);
        FillOver(filled.data(), static_cast<int>(filled.size()), colour);
        Over(over.data(), source.data(), static_cast<int>(over.size()));
        EXPECT_EQ(filled, over);
    }
}

TEST(Blend, PremultiplyingScalesTheColourByTheAlphaAndKeepsTheAlpha) {
    struct Case {
        std::uint32_t straight, premultiplied;
    } const cases[] = {
        {0xFFC08040, 0xFFC08040},
        {0x80FF8000, 0x80804000},
        {0x00FFFFFF, 0x00000000},
        {0x01FFFFFF, 0x01010101},
    };
    // For 0x80FF8000 the alpha is 128: 255 becomes 128 (0x80), 128 becomes 64.25 and so 0x40, and
    // 0 stays 0. An alpha of 0 wipes the colour out entirely.
    for (const auto& c : cases)
        EXPECT_EQ(Premultiply(c.straight), c.premultiplied) << std::hex << c.straight;
}

}  // namespace
