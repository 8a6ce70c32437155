#pragma once

#include <cmath>

namespace engine {

struct Vec2 {
    float x = 0, y = 0;
    friend bool operator==(const Vec2&, const Vec2&) = default;
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    friend bool operator==(const Vec3&, const Vec3&) = default;
    Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    // Component-wise product: how a parent's scale applies to a child's offset.
    Vec3 operator*(const Vec3& o) const { return {x * o.x, y * o.y, z * o.z}; }
    Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
};

// Component-wise quotient that treats a zero divisor as "no scale" so a collapsed parent never
// produces infinities in its children.
inline Vec3 DivideSafe(const Vec3& a, const Vec3& b) {
    auto div = [](float n, float d) { return d == 0.0f ? n : n / d; };
    return {div(a.x, b.x), div(a.y, b.y), div(a.z, b.z)};
}

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(const Color&, const Color&) = default;
};

}  // namespace engine
