#pragma once

#include <string>

#include "engine/core/component.hpp"
#include "engine/sequence/sequence.hpp"

namespace engine {
class Registry;
}

namespace game {

// The rate prompt of the main menu: stars light up and open the game's store page, or the player
// declines; either answer is kept for good.
class Rate : public engine::Component {
  public:
    std::string rateUrlAndroid;
    std::string rateUrlIOS;
    std::string rateUrlWinPhone;
    std::string rateUrlWinStore;
    std::string rateUrlMAC;
    static int appStartedNumber;
    static int alreadyRated;

    void Start() override;

    void RateClicked(int number);
    void NoThanks();
    void ShowRateMenu();
    void HideRateMenu(engine::GameObject* menu);

    const std::string& storeLink() const { return rateURL; }
    // "market://details?" and the query of a web link to the game's store page.
    static std::string StoreLinkFor(const std::string& webLink);

  private:
    engine::Sequence ActivateStars(int number);
    void RememberAnswer();

    std::string rateURL;
    bool rateClicked = false;
};

void RegisterRate(engine::Registry& registry);

}  // namespace game
