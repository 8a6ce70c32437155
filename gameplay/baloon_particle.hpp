#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/core/component.hpp"
#include "gameplay/known_component.hpp"

namespace engine {
class Animator;
class ParticleSystem;
class Registry;
class Text;
}  // namespace engine

namespace game {

// One element of an effect pool: a pop burst, a bomb burst or a floating text. It is busy from the
// moment a request takes it until its short sequence ends; the pool never creates or destroys one.
class BaloonParticle : public engine::Component {
  public:
    bool active = false;

    void Awake() override;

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

    // The parts a request plays, found once: the text's animation on the element's child 0 and
    // the label on that one's child 0, then the burst on the element itself. The element is a
    // whole number of cache lines, so that it starts a line in the scene memory (whose blocks of
    // one size lie side by side from line-aligned slabs): a request reads its busy flag on the
    // line of its flags, a text's play finds both its parts on the next line and a burst's on the
    // one after.
    KnownComponent<engine::Animator> textAnimation_;
    KnownComponent<engine::Text> label_;
    [[maybe_unused]] std::byte lineFill_[16] = {};
    KnownComponent<engine::ParticleSystem> burst_;
    [[maybe_unused]] std::byte lineEnd_[40] = {};
    engine::Animator* TextAnimator();

    // Each request is a short sequence ("Burst", "TimeText", "PointsText") whose first steps run
    // here; after its wait the element turns idle again.
    void PlayText(std::string_view name);
    static void EndBurst(engine::Component& owner);
    static void EndText(engine::Component& owner);
};

void RegisterBaloonParticle(engine::Registry& registry);

}  // namespace game
