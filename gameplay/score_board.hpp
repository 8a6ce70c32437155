#pragma once

#include "engine/core/component.hpp"
#include "engine/ui/ui.hpp"

namespace engine {
class Registry;
}

namespace game {

// The game-over popup's summary: this game's score and the best one stored, kept up to date
// while the popup is shown. Once this game has beaten the stored best, the "New best!" badge
// takes the place of the best score's line.
class ScoreBoard : public engine::Component {
  public:
    engine::Ref<engine::Text> scoreText;
    engine::Ref<engine::Text> bestText;
    engine::ObjectRef newBestBadge;
    bool newBest = false;  // set by the end of a game that beat the stored best

    void LateUpdate() override;

  private:
    int shownScore_ = -1;
    int shownBest_ = -1;
};

void RegisterScoreBoard(engine::Registry& registry);

}  // namespace game
