/*
 * Each late update polls the level manager's score and the stored best, rewrites a label only when
 * its number has changed, and swaps the best line for the badge when `newBest` flips.
 */
#include "gameplay/score_board.hpp"

#include <string>

#include "engine/anim/animator.hpp"
#include "engine/core/world.hpp"
#include "engine/data/registry.hpp"
#include "engine/prefs/pref_store.hpp"
#include "gameplay/level_manager.hpp"

namespace game {

void ScoreBoard::LateUpdate() {
    auto* controller = LevelManager::levelManager.get();
    if (!controller) return;
    const auto* prefs = gameObject().world().prefs();
    const int score = controller->pointsScored;
    // Without a preference store the best line simply follows the current score.
    const int best = prefs ? prefs->GetInt("ScoreOfTheHighes", 0) : score;
    // The shown values start at -1, so even a score of 0 is written on the first pass.
    if (score != shownScore_) {
        shownScore_ = score;
        if (auto* label = scoreText.get()) label->text = std::to_string(score);
    }
    if (best != shownBest_) {
        shownBest_ = best;
        if (auto* label = bestText.get()) label->text = "Best " + std::to_string(best);
    }
    // Comparing with the badge's own state runs this once per change, so the pop is not restarted
    // every frame.
    if (auto* badge = newBestBadge.get(); badge && badge->activeSelf() != newBest) {
        badge->SetActive(newBest);
        if (auto* label = bestText.get()) label->gameObject().SetActive(!newBest);
        // The badge pops in once the card has arrived, if its scene data gives it the animation.
        auto* pop = badge->GetComponent<engine::Animator>();
        if (newBest && pop && pop->HasState("NewBestPop")) pop->Play("NewBestPop");
    }
}

void RegisterScoreBoard(engine::Registry& r) {
    engine::TypeBuilder<ScoreBoard>(r, "ScoreBoard")
        .Field("scoreText", &ScoreBoard::scoreText)
        .Field("bestText", &ScoreBoard::bestText)
        .Field("newBestBadge", &ScoreBoard::newBestBadge)
        .Field("newBest", &ScoreBoard::newBest);
}

}  // namespace game
