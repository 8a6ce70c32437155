/*
 * Draws a particle burst without storing any particle: each frame recomputes every particle's
 * place, size and colour from the system's age and a hash of its serial, start time and the
 * particle's number. The same burst therefore scatters the same way in every frame, and a restart
 * at another time scatters differently. Sizes and distances are in layout units until they are
 * multiplied by the canvas's pixels per unit, and the picture comes from the shared sprite store.
 */
#include "platform/media/particles.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "engine/anim/animator.hpp"
#include "engine/core/bit_cast.hpp"
#include "platform/media/sprites.hpp"

namespace media {

namespace {

// A well-mixed number from a burst and a particle, so that every burst scatters its own way.
std::uint32_t Mix(std::uint64_t a, std::uint64_t b) {
    std::uint64_t x = a * 0x9E3779B97F4A7C15ull + b + 0x632BE59BD9B4E019ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return static_cast<std::uint32_t>(x ^ (x >> 31));
}

// Maps the low 24 bits to 0 up to but not including 1. A float holds every 24-bit integer exactly,
// so no value rounds up to 1; for example 0x800000 gives 0.5.
float Unit(std::uint32_t bits) {
    return static_cast<float>(bits & 0xFFFFFFu) / static_cast<float>(0x1000000);
}

// Bright confetti for a tinted burst that the scene leaves white.
constexpr std::array<SDL_Color, 6> kConfetti = {{{255, 92, 92, 255},
                                                 {255, 196, 61, 255},
                                                 {92, 214, 120, 255},
                                                 {77, 171, 255, 255},
                                                 {196, 120, 255, 255},
                                                 {255, 128, 200, 255}}};

}  // namespace

void Particles::Draw(const engine::ParticleSystem& system, const engine::Vec3& position,
                     const engine::Vec3& scale) {
    if (!system.playing || system.duration <= 0) return;
    const float age = static_cast<float>(canvas_.now - static_cast<double>(system.startedAt));
    // A burst is drawn only within its own duration, which also keeps t within 0..1 for the
    // shrinking and fading below.
    if (age < 0 || age > system.duration) return;
    Sprites::Art* art = sprites_.Find(system.sprite);
    if (!art) return;
    const float t = age / system.duration;
    const float unit = std::fabs(scale.y) * canvas_.pixelsPerUnit;  // pixels per layout unit
    const engine::Vec2 centre = canvas_.ToView(position);
    const int count = std::clamp(system.count, 0, 64);
    const bool white =
        system.color.r >= 0.99f && system.color.g >= 0.99f && system.color.b >= 0.99f;
    std::uint64_t seed = system.serial();
    // The bits of the start time go into the seed, so even a tiny difference in time gives another
    // scatter.
    seed = seed * 31 + engine::BitCast<std::uint32_t>(system.startedAt);
    for (int i = 0; i < count; ++i) {
        const std::uint32_t bits = Mix(seed, static_cast<std::uint64_t>(i));
        // Each particle gets its own slice of the circle and a random angle inside it, so the
        // burst has no large gaps. With 4 particles, particle 1 lands between 90 and 180 degrees.
        // The loop doesn't run for a count of 0, so nothing divides by it.
        const float angle = 2.0f * std::numbers::pi_v<float> *
                            (static_cast<float>(i) + Unit(bits)) / static_cast<float>(count);
        const float speed = system.speed * (0.35f + 0.65f * Unit(bits >> 8));
        // The factor makes the outward speed drop evenly to zero at the end of the duration, where
        // the particle has gone half of speed * age.
        const float distance = speed * age * (1.0f - 0.5f * t) * unit;
        const float fall = 0.5f * 700.0f * age * age * unit;  // a little gravity
        const float size =
            system.size * (0.6f + 0.4f * Unit(bits >> 16)) * (1.0f - 0.5f * t) * unit;
        Placed p;
        p.w = p.h = size;
        p.x = centre.x + std::cos(angle) * distance - size * 0.5f;
        // View y grows downwards, so the sine is subtracted to send it up and the fall is added.
        p.y = centre.y - std::sin(angle) * distance + fall - size * 0.5f;
        if (canvas_.OffView(p)) continue;
        const Texture* texture = sprites_.Pick(*art, size, size);
        // Whether a picture is ready depends on the art and not on the particle, so the rest of
        // the burst is given up too.
        if (!texture) return;
        SDL_Color colour = !system.tinted ? SDL_Color{255, 255, 255, 255}
                           : white        ? kConfetti[bits % kConfetti.size()]
                                   : SDL_Color{Channel(system.color.r), Channel(system.color.g),
                                               Channel(system.color.b), 255};
        // The cube keeps the burst nearly solid until late: halfway through, alpha is still 0.875
        // of the colour's own, and it reaches 0 at the end.
        colour.a = Channel(system.color.a * (1.0f - t * t * t));
        canvas_.Copy(*texture, {0, 0, texture->width, texture->height}, p, colour);
    }
}

}  // namespace media
