#pragma once

#include <string>

#include "engine/core/component.hpp"
#include "engine/ui/sprite.hpp"
#include "engine/ui/ui.hpp"

namespace engine {
class Registry;
}

namespace game {

// The main menu's own buttons: play, rate, settings; its start asks for the advertising throttle.
class MainMenu : public engine::Component {
  public:
    static engine::Ref<MainMenu> intance;

    void Awake() override { intance = this; }
    void Start() override;

    void OnPlayClick();
    void RateGame();
    void OpenSettingUI();
};

// The settings of the main menu: a panel with the sound switch.
class SettingUI : public engine::Component {
  public:
    engine::ObjectRef UIParent;
    static engine::Ref<SettingUI> intance;

    void Awake() override { intance = this; }
    void CloseSettingUI();
};

// The About screen's buttons.
class ButtonAbout : public engine::Component {
  public:
    void AboutButtonPressed();
    void ToggleSound();
};

// What animations call at set frames.
class AnimEvents : public engine::Component {
  public:
    void LoadScene();
    void PlayButtonClickSound(bool playButtonSound);
    void AboutButtonClickSound(bool AboutButtonSound);
};

class AnimationEvents : public engine::Component {
  public:
    void DestroyParentObject();
};

// Shows which way the sound switch stands on the button that flips it.
class SoundButtonState : public engine::Component {
  public:
    engine::Sprite onSprite;
    engine::Sprite offSprite;
    void LateUpdate() override;
};

// The best score stored, on the main menu: "Best 42" in its panel, or nothing (panel hidden) before
// the first scored game.
class BestScoreLabel : public engine::Component {
  public:
    engine::Ref<engine::Text> label;
    void LateUpdate() override;

  private:
    int shown_ = -1;
};

void RegisterMainMenu(engine::Registry& registry);

}  // namespace game
