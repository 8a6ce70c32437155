#include "crosspromo/occasions.hpp"

#include "crosspromo/cross_promotion.hpp"
#include "engine/core/world.hpp"
#include "engine/data/registry.hpp"
#include "engine/scene/scene_manager.hpp"
#include "screens/menu_manager.hpp"
#include "screens/sound_manager.hpp"
#include "services/daily_rewards.hpp"
#include "services/dialog.hpp"

namespace game {

void CrossPromotionOccasions::Update() {
    auto& world = gameObject().world();
    const auto& scene = world.scenes().activeSceneName();
    if (scene != lastScene_) {
        exitPending_ = scene == "MainScene" && lastScene_ == "Level";
        lastScene_ = scene;
        openStart_ = engine::ObjectRef();
    }
    if (scene != "MainScene") return;
    auto* menu = MenuManager::OfScene();
    if (!menu) return;
    auto* canvas = &menu->gameObject();
    auto* popup = canvas->FindChild(kInterstitialPopupPath);
    auto* popupMenu = popup ? popup->GetComponent<Menu>() : nullptr;
    // The start picture counts as up until its departure begins.
    if (openStart_ && !(popup && popup->activeInHierarchy() && popupMenu && popupMenu->IsOpen())) {
        menu->SetStartInterstitialOpened(false);
        openStart_ = engine::ObjectRef();
    }

    const bool start = !startShown_;
    if (!start && !exitPending_) return;
    if (!CrossPromotion::interstitialInitialized || CrossPromotion::ListGamesInterstitial.empty())
        return;
    auto* promotion = CrossPromotion::Instance();
    if (!promotion || !popupMenu || menu->popupOpened || menu->popupFullyOpened) return;
    // Nor over a dialog or the daily reward, which are no popups of the menu manager.
    auto* dialogs = DialogController::instance.get();
    if ((dialogs && dialogs->IsDialogShowing()) || DailyRewards::PopupShowing()) return;
    if (start) {
        // Up beside the popup slot, as the menu manager expects of the start picture: the back
        // key closes it at once instead of quitting, and the slot stays free.
        promotion->InitializeStartInterstitial();
        popup->SetActive(true);
        popupMenu->SetIsOpen(true);
        SoundManager::PlaySound("PopupArrive");
        menu->SetStartInterstitialOpened(true);
        startShown_ = true;
        openStart_ = popup;
        return;
    }
    promotion->InitializeExitInterstitial();
    menu->ShowPopUpMenu(popup);
    if (menu->popupOpened) exitPending_ = false;  // else refused: again in a later frame
}

void OfferWallButton::OpenOfferWall() {
    auto* menu = MenuManager::OfScene();
    if (!menu) return;
    auto* canvas = &menu->gameObject();
    auto* popup = canvas->FindChild(kOfferWallPopupPath);
    if (!popup) return;
    menu->ShowPopUpMenu(popup);
    if (auto* promotion = CrossPromotion::Instance()) promotion->InitializeOfferWall(canvas);
}

void RegisterOccasions(engine::Registry& r) {
    engine::TypeBuilder<CrossPromotionOccasions>(r, "CrossPromotionOccasions");
    engine::TypeBuilder<OfferWallButton>(r, "OfferWallButton")
        .Op("OpenOfferWall", &OfferWallButton::OpenOfferWall);
}

}  // namespace game
