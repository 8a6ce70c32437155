#pragma once

#include <memory>
#include <string>

#include "engine/core/component.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/sequence/sequence.hpp"
#include "engine/ui/ui.hpp"

namespace engine {
class Registry;
}

namespace game {

// The first scene's progress bar. The splash scene is read while it fills; once nothing is left to
// read the bar hurries to its end (`speedupStep` a second), a tap fills it at once, and it never
// takes longer than `timeout` seconds. A full bar lets the splash take over.
class StartInterstitialIntro : public engine::Component {
  public:
    static float timeout;
    static float normalStep;   // the fill a second while the splash is still being read
    static float speedupStep;  // the fill a second once nothing is left to read
    static float step;         // the bar's last fill
    float myProgress = 0;
    engine::Ref<engine::Image> progressBar;
    engine::Ref<engine::Image> blackBg;

    void Start() override;

  private:
    engine::Sequence FillBar();

    std::shared_ptr<engine::AsyncLoad> progress;
    bool stopTimer = false;  // the bar is full (or the player tapped)
    bool speedUp = false;    // nothing is left to read
    std::string sceneToLoad;
};

// Fixes the screen resolution from the screen's width and shape, then loads the splash scene.
class IntroLoading : public engine::Component {
  public:
    void LoadSpashScreen();
};

// The splash: counts the app's start, fills its bar in two timed phases, then loads the main menu
// and lets the bar follow that load.
class SplashScene : public engine::Component {
  public:
    void Start() override;
    void Update() override;

  private:
    friend void RegisterStartup(engine::Registry&);
    engine::Sequence FillBar();

    int appStartedNumber = 0;
    std::shared_ptr<engine::AsyncLoad> progress;
    engine::Ref<engine::Image> progressBar;
    float myProgress = 0;
    std::string sceneToLoad;
};

void RegisterStartup(engine::Registry& registry);

}  // namespace game
