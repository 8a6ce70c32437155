#include "gameplay/baloon_particle.hpp"

#include <charconv>

#include "engine/anim/animator.hpp"
#include "engine/data/registry.hpp"
#include "engine/ui/ui.hpp"

namespace game {

namespace {

// The text animations live on the element's child 0.
engine::Animator* TextAnimator(engine::GameObject& element) {
    auto* holder = element.child(0);
    return holder ? holder->GetComponent<engine::Animator>() : nullptr;
}

}  // namespace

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
    auto* particles = gameObject().GetComponent<engine::ParticleSystem>();
    if (!particles) co_return;
    particles->Play();
    co_await engine::WaitForSeconds(kBurstSeconds);
    if (auto* still = gameObject().GetComponent<engine::ParticleSystem>()) still->Stop();
    BecomeIdle();
}

engine::Sequence BaloonParticle::TimeText() {
    active = true;
    auto* animator = TextAnimator(gameObject());
    if (!animator) co_return;
    animator->Play("TextAnimationActive", 0, 0);
    co_await engine::WaitForSeconds(kTextSeconds);
    BecomeIdle();
}

engine::Sequence BaloonParticle::PointsText(int points) {
    active = true;
    auto* holder = gameObject().child(0);
    auto* label =
        holder && holder->child(0) ? holder->child(0)->GetComponent<engine::Text>() : nullptr;
    auto* animator = TextAnimator(gameObject());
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
