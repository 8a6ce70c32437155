#pragma once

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

    void Awake() override { active = false; }

    void PlayBaloonParticle();
    void PlayAddTimeAnimation();
    void PlayLoseTimeAnimation();
    void PlayAddPointAnimation(int points);

    static constexpr float kBurstSeconds = 1.4f;
    static constexpr float kTextSeconds = 0.35f;

  private:
    engine::Sequence Burst();
    engine::Sequence TimeText();
    engine::Sequence PointsText(int points);
};

void RegisterBaloonParticle(engine::Registry& registry);

}  // namespace game
