/*
 * Opens the store page of the app on show when the popup's picture is tapped, and registers the
 * component.
 */
#include "crosspromo/interstitial.hpp"

#include "crosspromo/store_link.hpp"
#include "engine/data/registry.hpp"

namespace game {

// CrossPromotion::InitializeInterstitial writes appLink together with the picture, so the tap
// opens the app shown.
void InterstitialLink::GetApp() {
    OpenStoreAppLink(appLink);
}

void RegisterInterstitial(engine::Registry& r) {
    engine::TypeBuilder<InterstitialLink>(r, "InterstitialLink")
        .Field("appLink", &InterstitialLink::appLink)
        .Field("startInterstitial", &InterstitialLink::startInterstitial)
        .Field("exitInterstitial", &InterstitialLink::exitInterstitial)
        .Field("startInterstitialLink", &InterstitialLink::startInterstitialLink)
        .Field("exitInterstitialLink", &InterstitialLink::exitInterstitialLink)
        .Op("GetApp", &InterstitialLink::GetApp);
}

}  // namespace game
