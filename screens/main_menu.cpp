/*
 * Gives the main menu, the settings panel, the About buttons and a few animation events their
 * actions, mostly by handing on to the shared services, the scene manager, SoundManager or
 * MenuManager. Two further components poll each frame instead of being told of changes: one
 * matches a button's picture to the sound switch, the other a label to the stored best score.
 * MainMenu and SettingUI publish themselves in Awake, so their static references are empty before
 * that.
 */
#include "screens/main_menu.hpp"

#include "engine/core/world.hpp"
#include "engine/data/registry.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/ui/ui.hpp"
#include "screens/app_objects.hpp"
#include "screens/menu_manager.hpp"
#include "screens/sound_manager.hpp"
#include "services/cutils.hpp"

namespace game {

engine::Ref<MainMenu> MainMenu::intance;
engine::Ref<SettingUI> SettingUI::intance;

void MainMenu::Start() {
    CUtils::ShowInterstitialAd();
}

void MainMenu::OnPlayClick() {
    if (auto* general = GeneralFunction::intance.get())
        general->LoadSceneWithLoadingScreen("Level");
}

void MainMenu::RateGame() {
    CUtils::OpenStore();
}

// The settings panel is one of the scene's popups when the scene has a menu manager: it arrives
// and departs as they do, and the back key closes it.
void MainMenu::OpenSettingUI() {
    // Needs a SettingUI that has run its Awake and names a panel; otherwise the click does
    // nothing.
    auto* settings = SettingUI::intance.get();
    auto* panel = settings ? settings->UIParent.get() : nullptr;
    if (!panel) return;
    if (auto* menus = MenuManager::OfScene()) {
        // The manager ignores this request while another popup holds its slot.
        menus->ShowPopUpMenu(panel);
    } else {
        panel->SetActive(true);
    }
}

void SettingUI::CloseSettingUI() {
    auto* panel = UIParent.get();
    if (!panel) return;
    // Has to take the same way as OpenSettingUI: switching the panel off directly would leave the
    // manager's popupOpened set, and no other popup could open.
    if (auto* menus = MenuManager::OfScene()) {
        menus->ClosePopUpMenu(panel);
    } else {
        panel->SetActive(false);
    }
}

void ButtonAbout::AboutButtonPressed() {
    auto& world = gameObject().world();
    // Puts the game clock back to normal speed before the load, in case time was slowed or
    // stopped.
    world.time().setTimeScale(1);
    world.scenes().LoadScene("MainScene");
}

void ButtonAbout::ToggleSound() {
    SoundManager::ToggleSound();
}

void AnimEvents::LoadScene() {
    gameObject().world().scenes().LoadScene("Loading");
}

void AnimEvents::PlayButtonClickSound(bool playButtonSound) {
    if (playButtonSound) SoundManager::PlaySound("ButtonClick");
}

void AnimEvents::AboutButtonClickSound(bool AboutButtonSound) {
    if (AboutButtonSound) SoundManager::PlaySound("ButtonClick");
}

void AnimationEvents::DestroyParentObject() {
    if (auto* parent = gameObject().parent()) parent->world().Destroy(parent);
}

void SoundButtonState::LateUpdate() {
    auto* image = gameObject().GetComponent<engine::Image>();
    if (!image) return;
    // Any value other than 1 counts as off. Polling picks up a switch flipped from anywhere, and
    // the sprite is written just when it differs.
    const auto& wanted = SoundManager::soundOn == 1 ? onSprite : offSprite;
    if (!(image->sprite == wanted)) image->sprite = wanted;
}

void BestScoreLabel::LateUpdate() {
    const auto* prefs = gameObject().world().prefs();
    const int best = prefs ? prefs->GetInt("ScoreOfTheHighes", 0) : 0;
    // shown_ starts at -1, so the first frame gets past this check even with a score of 0 and
    // hides the panel. When the score then goes from 0 to 42, the text is set and the panel comes
    // back.
    if (best == shown_) return;
    shown_ = best;
    if (auto* text = label.get()) text->text = best > 0 ? "Best " + std::to_string(best) : "";
    // Its panel shows only with a score in it.
    if (auto* panel = gameObject().GetComponent<engine::Image>()) panel->enabled = best > 0;
}

void RegisterMainMenu(engine::Registry& r) {
    engine::TypeBuilder<MainMenu>(r, "MainMenu")
        .Static("intance", &MainMenu::intance)
        .Op("OnPlayClick", &MainMenu::OnPlayClick)
        .Op("RateGame", &MainMenu::RateGame)
        .Op("OpenSettingUI", &MainMenu::OpenSettingUI);
    engine::TypeBuilder<SettingUI>(r, "SettingUI")
        .Field("UIParent", &SettingUI::UIParent)
        .Static("intance", &SettingUI::intance)
        .Op("CloseSettingUI", &SettingUI::CloseSettingUI);
    engine::TypeBuilder<ButtonAbout>(r, "ButtonAbout")
        .Op("AboutButtonPressed", &ButtonAbout::AboutButtonPressed)
        .Op("ToggleSound", &ButtonAbout::ToggleSound);
    engine::TypeBuilder<AnimEvents>(r, "AnimEvents")
        .Op("LoadScene", &AnimEvents::LoadScene)
        .Op("PlayButtonClickSound", &AnimEvents::PlayButtonClickSound)
        .Op("AboutButtonClickSound", &AnimEvents::AboutButtonClickSound);
    engine::TypeBuilder<AnimationEvents>(r, "AnimationEvents")
        .Op("DestroyParentObject", &AnimationEvents::DestroyParentObject);
    engine::TypeBuilder<SoundButtonState>(r, "SoundButtonState")
        .Field("onSprite", &SoundButtonState::onSprite)
        .Field("offSprite", &SoundButtonState::offSprite);
    engine::TypeBuilder<BestScoreLabel>(r, "BestScoreLabel").Field("label", &BestScoreLabel::label);
}

}  // namespace game
