#pragma once

#include <string>

#include "engine/core/component.hpp"
#include "engine/ui/texture.hpp"

namespace engine {
class Registry;
}

namespace game {

// The interstitial popup's picture: a tap opens the store page of the app it shows. The scene
// data holds the start and exit pictures used when the feed delivered only part of its pair.
class InterstitialLink : public engine::Component {
  public:
    std::string appLink;
    engine::TexturePtr startInterstitial;
    engine::TexturePtr exitInterstitial;
    std::string startInterstitialLink;
    std::string exitInterstitialLink;

    void GetApp();
};

void RegisterInterstitial(engine::Registry& registry);

}  // namespace game
