/*
 * Takes the game from its first scene through the splash to the main scene, showing a progress bar
 * on the way. The first bar starts an asynchronous load of the splash but holds back the switch
 * until the bar is full, tapped or out of time. The splash then counts the start, fills its own
 * bar by timer up to about half, and only then begins to load the main scene, whose progress
 * Update shows. Both bars run as sequences that fetch the image again after each wait and end if
 * it is gone. IntroLoading is a separate way to the splash that sets the resolution first.
 */
#include "screens/startup.hpp"

#include <algorithm>

#include "engine/core/world.hpp"
#include "engine/data/registry.hpp"
#include "engine/input/input.hpp"
#include "engine/prefs/pref_store.hpp"

namespace game {

float StartInterstitialIntro::timeout = 8;
// Worked out once from the initial timeout: 1 / 8 = 0.125 a second. A later change to `timeout`
// does not change it.
float StartInterstitialIntro::normalStep = 1.0f / StartInterstitialIntro::timeout;
// Half a second from an empty bar to a full one.
float StartInterstitialIntro::speedupStep = 2;
float StartInterstitialIntro::step = 0;

namespace {

// An asynchronous load has read its scene when its progress reaches 0.9; the rest is the switch.
constexpr float kSceneRead = 0.9f;

engine::Image* ProgressBarImage() {
    auto* bar = engine::World::current().Find("ProgressBar");
    return bar ? bar->GetComponent<engine::Image>() : nullptr;
}

// Whether a finger (or the mouse) came down on the screen this frame.
bool Tapped(const engine::Input& input) {
    for (int i = 0; i < engine::Input::kMaxTouches; ++i) {
        const auto* touch = input.GetTouch(i);
        if (touch && touch->phase == engine::TouchPhase::Began) return true;
    }
    return false;
}

}  // namespace

void StartInterstitialIntro::Start() {
    sceneToLoad = "Splash";
    if (!engine::World::current().Find("ProgressBar")) return;
    progressBar = ProgressBarImage();
    StartCoroutine("FillBar", FillBar());
}

engine::Sequence StartInterstitialIntro::FillBar() {
    co_await engine::WaitForSeconds(0.2f);
    auto& world = gameObject().world();
    const double t0 = world.time().time();
    // The splash is read while the bar fills; it takes over once the bar is full.
    progress = world.scenes().LoadSceneAsync(sceneToLoad);
    // Holds the loaded splash back; without this it could replace the scene while the bar is still
    // filling.
    progress->allowSceneActivation = false;
    for (;;) {
        const auto elapsed = static_cast<float>(world.time().time() - t0);
        auto* bar = progressBar.get();
        if (!bar) co_return;
        if (Tapped(world.input())) stopTimer = true;
        if (elapsed > timeout || stopTimer) {
            bar->fillAmount = 1;
            progress->allowSceneActivation = true;
            // The lambda holds its own share of the load, so the wait does not depend on this
            // component's `progress` member.
            const auto load = progress;
            const auto done = [load] { return load->isDone; };
            co_await engine::WaitUntil(done);
            co_return;
        }
        // Nothing left to load: no reason to keep the player waiting, the bar hurries to its end.
        if (progress->progress >= kSceneRead) speedUp = true;
        // At 2 seconds the slow branch gives 2 * 0.125 = 0.25, and the max keeps the bar from
        // moving back. In the fast branch a frame of 0.02 seconds adds 2 * 0.02 = 0.04, with the
        // min stopping it at 1.
        step = speedUp ? std::min(1.0f, bar->fillAmount + speedupStep * world.time().deltaTime())
                       : std::max(bar->fillAmount, elapsed * normalStep);
        bar->fillAmount = step;
        // A full bar does not switch scenes in this pass; the branch above does so on the next
        // frame, after the full bar has been set.
        if (bar->fillAmount >= 1) stopTimer = true;
        co_await engine::WaitForNextFrame();
    }
}

void IntroLoading::LoadSpashScreen() {
    auto& world = gameObject().world();
    const int width = world.screen().width;
    auto* camera = engine::Camera::main();
    const float aspect = camera ? camera->aspect() : 0.0f;
    // The bounds are strict, so an aspect of exactly 0.6 or 0.7 keeps the current resolution. A
    // width of 1200 with aspect 0.625 takes 800 by 1280, which has the same shape.
    if (width > 900 && aspect < 0.6f) {
        world.screen().SetResolution(720, 1280, true);
    } else if (width > 850 && 0.6f < aspect && aspect < 0.7f) {
        world.screen().SetResolution(800, 1280, true);
    } else if (width > 1000 && 0.7f < aspect && aspect < 0.8f) {
        world.screen().SetResolution(960, 1280, true);
    }
    world.scenes().LoadScene("Splash");
}

void SplashScene::Start() {
    sceneToLoad = "MainScene";
    auto& world = gameObject().world();
    if (!world.Find("ProgressBar")) return;
    progressBar = ProgressBarImage();
    if (auto* prefs = world.prefs()) {
        // The first run stores 1 and each later one adds 1. This is the component's own field,
        // separate from the static of the same name in Rate.
        appStartedNumber =
            prefs->HasKey("appStartedNumber") ? prefs->GetInt("appStartedNumber") + 1 : 1;
        prefs->SetInt("appStartedNumber", appStartedNumber);
    }
    StartCoroutine("FillBar", FillBar());
}

engine::Sequence SplashScene::FillBar() {
    myProgress = 0;
    // Five steps of 0.05, a second apart, bring the bar to about 0.25; the next loop adds five
    // more at 0.05 seconds each, up to about 0.5.
    while (myProgress < 0.25f) {
        myProgress += 0.05f;
        auto* bar = progressBar.get();
        if (!bar) co_return;
        bar->fillAmount = myProgress;
        co_await engine::WaitForSeconds(1.0f);
    }
    while (myProgress < 0.5f) {
        myProgress += 0.05f;
        auto* bar = progressBar.get();
        if (!bar) co_return;
        bar->fillAmount = myProgress;
        co_await engine::WaitForSeconds(0.05f);
    }
    progress = gameObject().world().scenes().LoadSceneAsync(sceneToLoad);
    const auto load = progress;
    const auto done = [load] { return load->isDone; };
    co_await engine::WaitUntil(done);
}

void SplashScene::Update() {
    // `progress` is null until the timed phases are over. The threshold keeps a load that has just
    // begun from pulling the half-filled bar back towards 0.
    if (progress && progress->progress > 0.49f) {
        if (auto* bar = progressBar.get()) bar->fillAmount = progress->progress;
    }
}

void RegisterStartup(engine::Registry& r) {
    engine::TypeBuilder<StartInterstitialIntro>(r, "StartInterstitialIntro")
        .Field("myProgress", &StartInterstitialIntro::myProgress)
        .Field("progressBar", &StartInterstitialIntro::progressBar)
        .Field("blackBg", &StartInterstitialIntro::blackBg)
        .Static("timeout", &StartInterstitialIntro::timeout)
        .Static("step", &StartInterstitialIntro::step);
    engine::TypeBuilder<IntroLoading>(r, "IntroLoading")
        .Op("LoadSpashScreen", &IntroLoading::LoadSpashScreen);
    // These fields are private; the friend declaration in SplashScene is what allows their
    // addresses to be taken here.
    engine::TypeBuilder<SplashScene>(r, "SplashScene")
        .Field("appStartedNumber", &SplashScene::appStartedNumber)
        .Field("myProgress", &SplashScene::myProgress);
}

}  // namespace game
