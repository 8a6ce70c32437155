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

    void LoadSceneByName(const std::string& sceneName);
    std::string LoadedSceneName() const;

private:
    float EscTime = 0;
};

void RegisterAppObjects(engine::Registry& registry);

}  // namespace game
