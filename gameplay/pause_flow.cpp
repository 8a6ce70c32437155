// The game controller's pause, continue, restart and home: they work through the shared flags,
// the countdown's fields, the time scale and the menu manager's popups.
#include <cmath>

#include "engine/core/world.hpp"
#include "engine/log/log.hpp"
#include "gameplay/finger_power.hpp"
#include "gameplay/level_manager.hpp"
#include "screens/app_objects.hpp"
#include "screens/menu_manager.hpp"

namespace game {

namespace {

constexpr float kUnpauseSeconds = 0.1f;
constexpr float kClearSeconds = 0.1f;
constexpr float kRestartSeconds = 0.5f;
constexpr float kContinueSeconds = 0.4f;
// In seconds. ContinueCoroutine also writes the countdown's own fields as 0 minutes and 20
// seconds, so a change here has to be made there too.
constexpr float kContinueGameTime = 20;

void SetTimeScale(float scale) {
    engine::World::current().time().setTimeScale(scale);
}

// Does nothing when there is no GeneralFunction instance.
void LoadScene(const char* name) {
    if (auto* general = GeneralFunction::intance.get()) general->LoadSceneByName(name);
}

}  // namespace

void LevelManager::OnApplicationPause(bool paused) {
    // Coming back leaves the game paused until the player continues.
    if (paused) PauseGame();
}

// Refused when the game is already paused or over, when the scene has no menu manager, or while a
// popup is open. The paused state is kept twice, here and in the timer, and both must change
// together.
void LevelManager::PauseGame() {
    if (gamePaused || gameOver) return;
    auto* menus = MenuManager::OfScene();
    if (!menus || menus->popupOpened) return;
    menus->ShowPopUpMenu(pausePopup.get());
    SetTimeScale(0);
    gamePaused = true;
    if (auto* t = timer.get()) t->gamePaused = true;
}

void LevelManager::ContinueGame() {
    StartCoroutine("Unpause", Unpause());
}

// Time runs again at once, but the paused flags hold for another 0.1 seconds. They are tested
// after the wait because the state may have changed during it: if the game is over by then, they
// stay as they are.
engine::Sequence LevelManager::Unpause() {
    if (auto* menus = MenuManager::OfScene()) menus->ClosePopUpMenu(pausePopup.get());
    SetTimeScale(1);
    co_await engine::WaitForSeconds(kUnpauseSeconds);
    if (gamePaused && !gameOver) {
        gamePaused = false;
        if (auto* t = timer.get()) t->gamePaused = false;
    }
}

void LevelManager::RestartGame() {
    if (auto* menus = MenuManager::OfScene()) {
        auto* pause = pausePopup.get();
        auto* over = gameOverPopup.get();
        // At most one popup is closed, the pause popup first.
        if (pause && pause->activeInHierarchy()) {
            menus->ClosePopUpMenu(pause);
        } else if (over && over->activeInHierarchy()) {
            menus->ClosePopUpMenu(over);
        }
    }
    StartCoroutine("Restart", Restart());
}

engine::Sequence LevelManager::Restart() {
    auto& world = gameObject().world();
    SetTimeScale(1);
    // Spawning stops before the holders are emptied, or a balloon could appear after the clearing.
    StopCoroutine("SpawnBaloon");
    auto* camera = world.FindWithTag("MainCamera");
    if (auto* fingers = camera ? camera->GetComponent<FingerPower>() : nullptr) {
        fingers->ClearAdditionalLists();
    }
    for (auto* holder : {baloonsHolder.get(), toysHolder.get()}) {
        if (!holder) continue;
        // The next sibling is read after Destroy(c), so the walk relies on a destroyed object
        // keeping its links for the moment.
        for (auto* c = holder->firstChild(); c; c = c->nextSibling())
            world.Destroy(c);
    }
    co_await engine::WaitForSeconds(kClearSeconds);

    engine::Log::Line("Trebalo bi da se pozove interstitial");
    co_await engine::WaitForSeconds(kRestartSeconds);

    gameTime = gameTimeOrig;
    gamePaused = false;
    auto* t = timer.get();
    if (t) t->gamePaused = false;
    pointsScored = 0;
    if (auto* label = pointsTextHolder.get()) label->text = "0";
    if (t) {
        // The same split as in Awake: 60 seconds give 1 minute and 0 seconds.
        t->minutes = std::floor(gameTime / 60);
        t->seconds = std::fmod(gameTime, 60.0f);
        t->gameoverCalled = false;
        t->gamePaused = false;
    }
    gameOver = false;
    if (auto* text = world.Find("TimerText")) {
        if (auto* shown = text->GetComponent<Timer>()) shown->videoAvailableChecked = false;
    }
    StartCoroutine("SpawnBaloon", SpawnBaloon());
    LoadScene("Level");
}

void LevelManager::HomeButtonPressed() {
    // A pause or the end of the game leaves the time scale at 0, so it is put back before the
    // scene changes.
    SetTimeScale(1);
    LoadScene("MainScene");
}

void LevelManager::ContinueGameAfterVideoIsWatched() {
    StartCoroutine("ContinueCoroutine", ContinueCoroutine());
}

// Goes on with the same game: the score stays, and the flags and the clock are reset after the
// wait. alreadyContinuedWithVideo is set before it and lasts until the next Awake.
engine::Sequence LevelManager::ContinueCoroutine() {
    if (auto* menus = MenuManager::OfScene()) menus->ClosePopUpMenu(gameOverPopup.get());
    SetTimeScale(1);
    alreadyContinuedWithVideo = true;
    co_await engine::WaitForSeconds(kContinueSeconds);

    if (auto* panel = watchVideoPanelHolder.get()) panel->SetActive(false);
    gameOver = false;
    gamePaused = false;
    gameTime = kContinueGameTime;
    if (auto* t = timer.get()) {
        t->minutes = 0;
        t->seconds = 20;
        t->gameoverCalled = false;
        t->gamePaused = false;
    }
    // Begins a new spawning chain for the added time.
    StartCoroutine("SpawnBaloon", SpawnBaloon());
}

}  // namespace game
