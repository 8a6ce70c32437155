#include "gameplay/baloon_particle.hpp"

#include <charconv>

#include "engine/anim/animator.hpp"
#include "engine/core/world.hpp"
#include "engine/data/registry.hpp"
#include "engine/ui/ui.hpp"

namespace game {

static_assert(sizeof(void*) != 8 || sizeof(BaloonParticle) == 192,
              "a pool element is three cache lines, its parts where its requests read them "
              "(see lineFill_)");

void BaloonParticle::Awake() {
    BecomeIdle();
    // Looked up while the pool is made, so that the first request in a busy frame finds them at
    // hand.
    burst_.Of(&gameObject());
    auto* holder = gameObject().firstChild();
    textAnimation_.Of(holder);
    label_.Of(holder ? holder->firstChild() : nullptr);
}

// The text animations live on the element's child 0.
engine::Animator* BaloonParticle::TextAnimator() {
    return textAnimation_.Of(gameObject().firstChild());
}

// An element that lacks a part its sequence needs stops there, busy: the pool then simply has one
// element fewer, and nothing else is disturbed.
void BaloonParticle::PlayBaloonParticle() {
    auto opening = gameObject().world().scheduler().Open(*this, "Burst");
    if (!opening) return;
    active = true;
    auto* particles = burst_.Of(&gameObject());
    if (!particles) return;
    particles->Play();
    opening.WaitThen(kBurstSeconds, &EndBurst);
}

void BaloonParticle::EndBurst(engine::Component& owner) {
    auto& self = static_cast<BaloonParticle&>(owner);
    if (auto* still = self.burst_.Of(&self.gameObject())) still->Stop();
    self.BecomeIdle();
}

void BaloonParticle::PlayAddTimeAnimation() {
    PlayText("TimeText");
}
void BaloonParticle::PlayLoseTimeAnimation() {
    PlayText("TimeText");
}

void BaloonParticle::PlayText(std::string_view name) {
    auto opening = gameObject().world().scheduler().Open(*this, name);
    if (!opening) return;
    active = true;
    auto* animator = TextAnimator();
    if (!animator) return;
    animator->Play("TextAnimationActive", 0, 0);
    opening.WaitThen(kTextSeconds, &EndText);
}

void BaloonParticle::PlayAddPointAnimation(int points) {
    auto opening = gameObject().world().scheduler().Open(*this, "PointsText");
    if (!opening) return;
    active = true;
    auto* holder = gameObject().firstChild();
    auto* label = label_.Of(holder ? holder->firstChild() : nullptr);
    auto* animator = TextAnimator();
    if (!label || !animator) return;
    // Written in place: the label keeps its storage from one text to the next.
    char digits[16] = {'+'};
    const auto end = std::to_chars(digits + 1, digits + sizeof digits, points).ptr;
    label->text.assign(digits, end);
    animator->Play("TextAnimationActive", 0, 0);
    opening.WaitThen(kTextSeconds, &EndText);
}

void BaloonParticle::EndText(engine::Component& owner) {
    static_cast<BaloonParticle&>(owner).BecomeIdle();
}

void RegisterBaloonParticle(engine::Registry& r) {
    engine::TypeBuilder<BaloonParticle>(r, "BaloonParticle")
        .Field("active", &BaloonParticle::active)
        .Op("PlayBaloonParticle", &BaloonParticle::PlayBaloonParticle)
        .Op("PlayAddTimeAnimation", &BaloonParticle::PlayAddTimeAnimation)
        .Op("PlayLoseTimeAnimation", &BaloonParticle::PlayLoseTimeAnimation)
        .Op("PlayAddPointAnimation", &BaloonParticle::PlayAddPointAnimation);
}

}  // namespace game
