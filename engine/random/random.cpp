/*
 * Turns raw 32-bit engine output into integers and floats within a caller's range, keeping its own
 * arithmetic for the mapping.
 */
#include "engine/random/random.hpp"

#include "engine/core/world.hpp"

namespace engine {

int Random::Range(int min, int maxExclusive) {
    // Also keeps `span` above zero for the modulo below; no draw is consumed here.
    if (maxExclusive <= min) return min;
    // Widened first because INT_MIN to INT_MAX spans 4294967295, which overflows int.
    const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - min);
    // Rejection sampling keeps every value equally likely.
    const std::uint64_t limit = (std::uint64_t{1} << 32) - ((std::uint64_t{1} << 32) % span);
    std::uint64_t draw = 0;
    do {
        draw = engine_();
    } while (draw >= limit);
    return static_cast<int>(static_cast<std::int64_t>(min) +
                            static_cast<std::int64_t>(draw % span));
}

float Random::Value() {
    // 24 bits give every float step in [0, 1]; dividing by 2^24 - 1 reaches 1 exactly.
    const std::uint32_t bits = engine_() >> 8;
    return static_cast<float>(bits) / static_cast<float>((1u << 24) - 1u);
}

float Random::Range(float min, float max) {
    const float t = Value();
    // Returning `max` itself avoids rounding in the sum.
    return t >= 1.0f ? max : min + (max - min) * t;
}

Random& Random::Global() {
    return World::current().random();
}

}  // namespace engine
