#pragma once

#include <string>

#include "engine/core/component.hpp"

namespace engine {
class Registry;
}

namespace game {

// When the cross-promotion's full-screen pictures come up by themselves, always on the main menu
// and never over another popup: the start picture once per run, as soon as the feed has delivered
// its pictures; the exit picture each time the player comes back from a game, as a popup. Without
// pictures from the feed neither comes up. While the start picture is up the menu manager knows
// it, so that the back key closes it. It lives on the app-wide cross-promotion object.
class CrossPromotionOccasions : public engine::Component {
  public:
    void Update() override;

    static constexpr const char* kInterstitialPopupPath = "PopUps/PopUpInterstitial";

  private:
    std::string lastScene_;
    bool startShown_ = false;
    bool exitPending_ = false;
    engine::ObjectRef openStart_;  // the popup, while the start picture is up in it
};

// The button around the rotating icon: opens the offer wall and fills it from the feed.
class OfferWallButton : public engine::Component {
  public:
    void OpenOfferWall();

    static constexpr const char* kOfferWallPopupPath = "PopUps/PopUpCrossPromotionOfferWall";
};

void RegisterOccasions(engine::Registry& registry);

}  // namespace game
