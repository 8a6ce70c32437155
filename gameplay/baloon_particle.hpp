#pragma once

#include <cstdint>

#include "engine/core/component.hpp"
#include "engine/sequence/sequence.hpp"

namespace engine {
class Registry;
}

namespace game {

// One element of an effect pool: a pop burst, a bomb burst or a floating text. It is busy from the
// moment a request takes it until its short sequence ends; the pool never creates or destroys one.
class BaloonParticle : public engine::Component {
  public:
    bool active = false;

    void Awake() override { BecomeIdle(); }

    void PlayBaloonParticle();
    void PlayAddTimeAnimation();
    void PlayLoseTimeAnimation();
    void PlayAddPointAnimation(int points);

    static constexpr float kBurstSeconds = 1.4f;
    static constexpr float kTextSeconds = 0.35f;

    // How many times, in the whole game, an element has turned idle: a pool found full stays full
    // until this moves (or data is written into components).
    static std::uint64_t idleTurns() { return idleTurns_; }

  private:
    void BecomeIdle() {
        active = false;
        ++idleTurns_;
    }
    static inline std::uint64_t idleTurns_ = 0;

    engine::Sequence Burst();
    engine::Sequence TimeText();
    engine::Sequence PointsText(int points);
};

void RegisterBaloonParticle(engine::Registry& registry);

}  // namespace game
