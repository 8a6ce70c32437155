#pragma once

#include <cstdint>
#include <random>

namespace engine {

// The one seeded generator of a run: every random draw of the game comes from here, so a seed and a
// script give the same game every time. The mapping from raw bits to numbers is our own (not the
// standard distributions, whose output differs between standard libraries).
class Random {
  public:
    explicit Random(std::uint32_t seed = 1) : engine_(seed) {}
    void Seed(std::uint32_t seed) { engine_.seed(seed); }

    // An integer in [min, maxExclusive); min when the range is empty.
    int Range(int min, int maxExclusive);
    // A float in [min, max], both ends included.
    float Range(float min, float max);
    // A float in [0, 1], both ends included.
    float Value();

    // The generator of the current world.
    static Random& Global();

  private:
    std::mt19937 engine_;
};

}  // namespace engine
