#include "gameplay/baloon_particle.hpp"

#include <charconv>

#include "engine/anim/animator.hpp"
#include "engine/data/registry.hpp"
#include "engine/ui/ui.hpp"

namespace game {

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

void BaloonParticle::PlayBaloonParticle() {
    StartCoroutine("Burst", Burst());
}
void BaloonParticle::PlayAddTimeAnimation() {
    StartCoroutine("TimeText", TimeText());
}
void BaloonParticle::PlayLoseTimeAnimation() {
    StartCoroutine("TimeText", TimeText());
}
void BaloonParticle::PlayAddPointAnimation(int points) {
    StartCoroutine("PointsText", PointsText(points));
}

// An element that lacks a part its sequence needs stops there, busy: the pool then simply has one
// element fewer, and nothing else is disturbed.
engine::Sequence BaloonParticle::Burst() {
    active = true;
    auto* particles = burst_.Of(&gameObject());
    if (!particles) co_return;
    particles->Play();
    co_await engine::WaitForSeconds(kBurstSeconds);
    if (auto* still = burst_.Of(&gameObject())) still->Stop();
    BecomeIdle();
}

engine::Sequence BaloonParticle::TimeText() {
    active = true;
    auto* animator = TextAnimator();
    if (!animator) co_return;
    animator->Play("TextAnimationActive", 0, 0);
    co_await engine::WaitForSeconds(kTextSeconds);
    BecomeIdle();
}

engine::Sequence BaloonParticle::PointsText(int points) {
    active = true;
    auto* holder = gameObject().firstChild();
    auto* label = label_.Of(holder ? holder->firstChild() : nullptr);
    auto* animator = TextAnimator();
    if (!label || !animator) co_return;
    // Written in place: the label keeps its storage from one text to the next.
    char digits[16] = {'+'};
    const auto end = std::to_chars(digits + 1, digits + sizeof digits, points).ptr;
    label->text.assign(digits, end);
    animator->Play("TextAnimationActive", 0, 0);
    co_await engine::WaitForSeconds(kTextSeconds);
    BecomeIdle();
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
