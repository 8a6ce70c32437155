#pragma once

#include <string>

#include "engine/core/component.hpp"
#include "engine/ui/ui.hpp"

namespace engine {
class Registry;
}

namespace game {

// The app-wide settings: the application identifier the store links use, and the stored best
// score made sure of. Leaderboards are hooks that do nothing here.
class GlobalVariables : public engine::Component {
  public:
    static std::string applicationID;
    static bool quitGame;
    static bool shouldShowLeaderboard;
    static engine::Ref<GlobalVariables> globalVariables;

    void Awake() override;

    void Show() {}
    void PostScoreToLeaderboard(int /*score*/) {}
    void ShowLeaderboard() {}
    // Switches the debug log on; the message is not used.
    void DisableLog(const std::string& msg);
};

// Loads scenes by name for the game and tells the active scene's name. One lives for the whole
// run; a second one is removed at once.
class GeneralFunction : public engine::Component {
  public:
    engine::Ref<engine::Text> appleLbl;
    static engine::Ref<GeneralFunction> intance;

    void Awake() override;
    // The back key released: a first release asks to press again, a second within 3 s quits. A
    // press that a menu used (to pause, resume or close something) is no part of that. Late in
    // the frame, so that the menus have had the press first, even one released in its own frame.
    void LateUpdate() override;

    void LoadSceneByName(const std::string& sceneName);
    // Used by the main menu; it loads nothing (the fader of the shared services swallows it).
    void LoadSceneWithLoadingScreen(const std::string& sceneName);
    std::string LoadedSceneName() const;

    static constexpr double kExitPressSeconds = 3.0;
    static constexpr float kExitToastSeconds = 2.0f;

  private:
    // The last release that did not quit, in real seconds. It starts at "long ago", so that the
    // first release of a run always asks first instead of quitting on a single press.
    double EscTime = -1e9;
};

void RegisterAppObjects(engine::Registry& registry);

}  // namespace game
