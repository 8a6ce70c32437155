#include "engine/core/world.hpp"
#include "engine/prefs/pref_store.hpp"
#include "gameplay/level_manager.hpp"
#include "gameplay/timer.hpp"

namespace game {

// The end of a game: time stops, and a beaten best score is stored. (The game-over popup comes
// with the menus.)
void EndTheGame(Timer& timer) {
    auto& world = timer.gameObject().world();
    LevelManager::gameOver = true;
    world.time().setTimeScale(0);
    timer.gameoverCalled = true;
    auto* controller = LevelManager::levelManager.get();
    auto* prefs = world.prefs();
    if (!controller || !prefs) return;
    if (controller->pointsScored > prefs->GetInt("ScoreOfTheHighes", 0)) {
        prefs->SetInt("ScoreOfTheHighes", controller->pointsScored);
    }
}

}  // namespace game
