#include "engine/core/world.hpp"
#include "engine/prefs/pref_store.hpp"
#include "gameplay/level_manager.hpp"
#include "gameplay/score_board.hpp"
#include "gameplay/timer.hpp"
#include "screens/app_objects.hpp"
#include "screens/menu_manager.hpp"

namespace game {

// The end of a game: time stops, the game-over popup comes up and a beaten best score is stored.
void EndTheGame(Timer& timer) {
    auto& world = timer.gameObject().world();
    LevelManager::gameOver = true;
    world.time().setTimeScale(0);
    auto* controller = LevelManager::levelManager.get();
    if (auto* menus = MenuManager::OfScene(); menus && controller) {
        // A popup still departing (the pause popup a moment after a continue) would hold the slot
        // for ever now that time stands still: its departure ends here, so this popup always
        // comes up.
        menus->FinishClosingPopups();
        menus->ShowPopUpMenu(controller->gameOverPopup.get());
    }
    timer.gameoverCalled = true;
    auto* prefs = world.prefs();
    if (!controller || !prefs) return;
    if (controller->pointsScored > prefs->GetInt("ScoreOfTheHighes", 0)) {
        prefs->SetInt("ScoreOfTheHighes", controller->pointsScored);
        // The popup celebrates it, for the rest of this game (a continue brings the popup back).
        if (auto* popup = controller->gameOverPopup.get()) {
            if (auto* board = popup->GetComponent<ScoreBoard>()) board->newBest = true;
        }
        if (auto* global = GlobalVariables::globalVariables.get())
            global->PostScoreToLeaderboard(controller->pointsScored);
    }
}

}  // namespace game
