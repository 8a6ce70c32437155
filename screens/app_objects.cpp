/*
 * Keeps two app-wide components alive across scene changes: one holds the application identifier
 * and a few static flags, the other loads scenes by name and handles the release of the back key.
 * Each publishes itself in a static reference from its Awake, so other code reaches it without a
 * lookup but must allow for null until that Awake has run. The menus act on the back key first;
 * LateUpdate here acts on the releases they left unclaimed.
 */
#include "screens/app_objects.hpp"

#include "engine/core/world.hpp"
#include "engine/data/registry.hpp"
#include "engine/log/log.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/scene/scene_manager.hpp"
#include "services/cutils.hpp"
#include "services/toast.hpp"

namespace game {

std::string GlobalVariables::applicationID;
bool GlobalVariables::quitGame = false;
bool GlobalVariables::shouldShowLeaderboard = false;
engine::Ref<GlobalVariables> GlobalVariables::globalVariables;
engine::Ref<GeneralFunction> GeneralFunction::intance;

void GlobalVariables::Awake() {
    applicationID = "com.velmoran.pufterin";
    auto& world = gameObject().world();
    // Writes 0 just when the key is missing, so that a best score from an earlier run survives the
    // start. A world without a preference store is skipped.
    if (auto* prefs = world.prefs(); prefs && !prefs->HasKey("ScoreOfTheHighes")) {
        prefs->SetInt("ScoreOfTheHighes", 0);
        prefs->Save();
    }
    globalVariables = this;
    world.DontDestroyOnLoad(&gameObject());
}

void GlobalVariables::DisableLog(const std::string&) {
    gameObject().world().log().enabled = true;
}

void GeneralFunction::Awake() {
    auto& world = gameObject().world();
    if (intance) {
        // The first one serves the whole run; this one goes before it handles anything.
        enabled = false;
        world.Destroy(&gameObject());
        return;
    }
    intance = this;
    world.DontDestroyOnLoad(&gameObject());
}

void GeneralFunction::LoadSceneByName(const std::string& sceneName) {
    gameObject().world().scenes().LoadScene(sceneName);
}

void GeneralFunction::LateUpdate() {
    auto& world = gameObject().world();
    if (!world.input().backKeyUp() || world.input().backPressClaimed()) return;
    // Real time: the game clock stands still behind the pause popup, and a press to resume long
    // after the first one must not count as the second press of "press again to exit".
    const double now = world.time().unscaledTime();
    // The limit is strict: after a prompt at 10.0 s, a release at 12.9 s quits, while one at 13.0
    // s shows the toast again and starts a new window.
    if (now - EscTime < kExitPressSeconds) {
        world.RequestQuit();
        return;
    }
    auto* toast = Toast::instance.get();
    if (!toast) return;  // no toast in this scene: the release does nothing
    toast->ShowMessage("Press again to exit game", kExitToastSeconds);
    // Set after the toast has been asked for: a release in a scene without one must not arm the
    // quit.
    EscTime = now;
}

void GeneralFunction::LoadSceneWithLoadingScreen(const std::string&) {
    // The name passed in has no say here; the shared services get the same two arguments for every
    // scene.
    CUtils::LoadScene(1, true);
}

std::string GeneralFunction::LoadedSceneName() const {
    return gameObject().world().scenes().activeSceneName();
}

void RegisterAppObjects(engine::Registry& r) {
    engine::TypeBuilder<GlobalVariables>(r, "GlobalVariables")
        .Static("applicationID", &GlobalVariables::applicationID)
        .Static("quitGame", &GlobalVariables::quitGame)
        .Static("shouldShowLeaderboard", &GlobalVariables::shouldShowLeaderboard)
        .Static("globalVariables", &GlobalVariables::globalVariables)
        .Op("Show", &GlobalVariables::Show)
        .Op("PostScoreToLeaderboard", &GlobalVariables::PostScoreToLeaderboard)
        .Op("ShowLeaderboard", &GlobalVariables::ShowLeaderboard)
        .Op("DisableLog", &GlobalVariables::DisableLog);
    engine::TypeBuilder<GeneralFunction>(r, "GeneralFunction")
        .Field("appleLbl", &GeneralFunction::appleLbl)
        .Static("intance", &GeneralFunction::intance)
        .Op("LoadSceneByName", &GeneralFunction::LoadSceneByName)
        .Op("LoadedSceneName", &GeneralFunction::LoadedSceneName)
        .Op("LoadSceneWithLoadingScreen", &GeneralFunction::LoadSceneWithLoadingScreen);
}

}  // namespace game
