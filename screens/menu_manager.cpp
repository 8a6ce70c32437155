/*
 * Runs a scene's panels, popups, scene changes and back key from one component on the "Canvas"
 * object. Popups share a single slot: ShowPopUpMenu sets popupOpened, a timed sequence later sets
 * popupFullyOpened, and a close clears both once the departure has had its time. The back key
 * reads these flags and the scene index to choose between quitting, pausing, resuming and closing.
 * Start sets up the scene, and on MainScene may open the rate prompt through the same slot. Menu
 * sits on a panel and passes "IsOpen" to its animator.
 */
#include "screens/menu_manager.hpp"

#include <algorithm>

#include "engine/core/world.hpp"
#include "engine/data/registry.hpp"
#include "engine/input/input.hpp"
#include "engine/log/log.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/system/url_opener.hpp"
#include "engine/ui/button.hpp"
#include "gameplay/level_manager.hpp"
#include "screens/app_objects.hpp"
#include "screens/rate.hpp"
#include "screens/sound_manager.hpp"

namespace game {

using engine::GameObject;

// --- Menu -----------------------------------------------------------------------------------

void Menu::Awake() {
    // IsOpen and SetIsOpen work through this reference: until Awake has run, or without an
    // Animator on the object, IsOpen tells false and SetIsOpen does nothing.
    _animtor = gameObject().GetComponent<engine::Animator>();
}

bool Menu::IsOpen() const {
    auto* animator = _animtor.get();
    return animator && animator->GetBool("IsOpen");
}

void Menu::SetIsOpen(bool open) {
    if (auto* animator = _animtor.get()) animator->SetBool("IsOpen", open);
}

void Menu::ResetObject() {
    gameObject().SetActive(false);
}

void Menu::DisableObject(const std::string& objectName) {
    auto* object = gameObject().world().Find(objectName);
    if (object && object->activeSelf()) object->SetActive(false);
}

// --- MenuManager ----------------------------------------------------------------------------

MenuManager* MenuManager::OfScene() {
    // Looked up afresh on each call, so the answer follows scene changes. The result is null
    // without a world, a "Canvas" or a manager on it, and callers must check for that.
    auto* world = engine::World::currentOrNull();
    auto* canvas = world ? world->Find("Canvas") : nullptr;
    return canvas ? canvas->GetComponent<MenuManager>() : nullptr;
}

void MenuManager::ShowMenu(GameObject* menu) {
    engine::Log::Line("ShowMwnu   " + (menu ? menu->name() : std::string("null")));
    // The old menu goes before the new one is looked at, so a null menu closes the current one and
    // opens nothing. Showing the current menu again, as Start does, switches it off and back on.
    if (auto* current = currentMenu.get()) {
        current->SetIsOpen(false);
        current->gameObject().SetActive(false);
    }
    if (!menu) return;
    currentMenu = menu->GetComponent<Menu>();
    // Switched on before SetIsOpen, which has no effect until the Menu's Awake has stored its
    // animator.
    menu->SetActive(true);
    if (auto* current = currentMenu.get()) current->SetIsOpen(true);
}

void MenuManager::CloseMenu(GameObject* menu) {
    engine::Log::Line("CloseMenu");
    if (!menu) return;
    if (auto* m = menu->GetComponent<Menu>()) m->SetIsOpen(false);
    // The panel goes off at once, without the wait that popups get for their departure, and
    // currentMenu is left as it is.
    menu->SetActive(false);
}

void MenuManager::EnableObject(GameObject* object) {
    if (object && !object->activeSelf()) object->SetActive(true);
}

void MenuManager::DisableObject(GameObject* object) {
    engine::Log::Line("Disable Object");
    if (object && object->activeSelf()) object->SetActive(false);
}

void MenuManager::ShowPopUpMenu(GameObject* menu) {
    // popupOpened stays set through the departure too, so a popup asked for while another is
    // leaving is refused, not queued.
    if (popupOpened || popupFullyOpened) return;
    // A missing popup opens nothing and leaves the slot free.
    if (!menu) return;
    popupOpened = true;
    menu->SetActive(true);
    currentPopUpMenu = menu->GetComponent<Menu>();
    if (auto* popup = currentPopUpMenu.get()) popup->SetIsOpen(true);
    SoundManager::PlaySound("PopupArrive");
    StartCoroutine("WaitForPopupToBeFullyOpened", WaitForPopupToBeFullyOpened());
}

engine::Sequence MenuManager::WaitForPopupToBeFullyOpened() {
    co_await engine::WaitForSeconds(kPopupOpeningSeconds);
    // The popup may be gone by now: a "PopUpPause" opened at 0 s and closed at 0.5 s frees the
    // slot at about 0.67 s. Setting the flag at 1.2 s regardless would make ShowPopUpMenu refuse
    // the next popup although none is up.
    if (popupOpened) popupFullyOpened = true;
}

void MenuManager::ClosePopUpMenu(GameObject* menu) {
    engine::Log::Line("ClosePopUpMenu");
    if (menu) StartCoroutine("HidePopUp", HidePopUp(menu->ref()));
    // This is reached for a null menu as well, and it does not wait for the departure to end.
    if (GlobalVariables::quitGame) gameObject().world().RequestQuit();
}

engine::Sequence MenuManager::HidePopUp(engine::ObjectRef menu) {
    auto* object = menu.get();
    if (!object) co_return;
    if (auto* m = object->GetComponent<Menu>()) m->SetIsOpen(false);
    // Noted for the length of the wait, so that FinishClosingPopups can find this close and end it
    // early.
    closing_.push_back(menu);
    const float wait = object->name() == "PopUpPause" ? kPauseClosingSeconds : kPopupClosingSeconds;
    co_await engine::WaitForSeconds(wait);
    // The reference is asked again because the object may have been destroyed during the wait;
    // FinishHiding returns at once on null.
    FinishHiding(menu.get());
    std::erase(closing_, menu);
}

void MenuManager::FinishHiding(GameObject* menu) {
    if (!menu) return;
    engine::Log::Line(menu->name());
    // Frees the slot: from here on ShowPopUpMenu accepts the next popup.
    popupOpened = false;
    popupFullyOpened = false;
    // A "HospitalSelect" scene keeps its back button off while a popup is up.
    auto& world = gameObject().world();
    if (world.scenes().activeSceneName() == "HospitalSelect") {
        auto* back = world.Find("BackButton");
        if (auto* button = back ? back->GetComponent<engine::Button>() : nullptr)
            button->enabled = true;
    }
    menu->SetActive(false);
}

void MenuManager::FinishClosingPopups() {
    if (closing_.empty()) return;
    // Stopped before anything else: a sequence left waiting would call FinishHiding later and
    // clear the flags of a popup opened in the meantime.
    StopCoroutine("HidePopUp");
    // The stopped sequences no longer reach their own erase, so the list is emptied here and the
    // loop works on a copy.
    const auto closing = closing_;
    closing_.clear();
    for (const auto& menu : closing)
        FinishHiding(menu.get());
}

void MenuManager::ShowMessage(const std::string& message) {
    engine::Log::Line(message);
}

// --- Scene start, scene changes and the back key ---------------------------------------------

void MenuManager::Start() {
    auto& world = gameObject().world();
    const auto& scene = world.scenes().activeSceneName();
    if (scene == "MainScene") {
        // Both popups are looked up before the loop below can switch objects off; ratePopUp is the
        // one the rate prompt opens further down.
        crossPromotionInterstitial = world.Find("PopUps/PopUpInterstitial");
        ratePopUp = world.Find("PopUps/PopUpRate");
    }
    // The order of this list matters. Entries ahead of an empty one are already off when the
    // set-up stops, and then neither the first menu nor the rate prompt follows; UseBackKey also
    // picks its start picture by position.
    for (const auto& ref : disabledObjects) {
        auto* object = ref.get();
        if (!object) return;  // an empty entry stops the set-up here
        object->SetActive(false);
    }
    // Outside "MapScene" a current menu is required: without one, Start ends here and the rate
    // prompt and leaderboard button are not reached.
    if (scene != "MapScene") {
        auto* menu = currentMenu.get();
        if (!menu) return;
        ShowMenu(&menu->gameObject());
    }
    auto* prefs = world.prefs();
    if (scene == "MainScene" && prefs) {
        // A missing key reads as 0, not rated yet. Any other value skips the start count and the
        // prompt.
        Rate::alreadyRated = prefs->HasKey("alreadyRated") ? prefs->GetInt("alreadyRated") : 0;
        if (Rate::alreadyRated == 0) {
            Rate::appStartedNumber = prefs->GetInt("appStartedNumber", 0);
            engine::Log::Line("appStartedNumber " + std::to_string(Rate::appStartedNumber));
            // A stored 5 passes by and a stored 6 prompts. The count is set back to 0 and saved
            // before the popup opens; otherwise the prompt would return each time MainScene
            // starts.
            if (Rate::appStartedNumber > 5) {
                Rate::appStartedNumber = 0;
                prefs->SetInt("appStartedNumber", 0);
                prefs->Save();
                // The prompt counts as an open popup: nothing opens over it, and the back key
                // closes it once it is fully open instead of quitting from under it.
                ShowPopUpMenu(ratePopUp.get());
            }
        }
    }
    if (scene == "MainScene" && GlobalVariables::shouldShowLeaderboard) {
        if (auto* button = leaderboardButton.get()) button->SetActive(true);
    }
}

void MenuManager::Update() {
    auto& input = engine::Input::Now();
    if (!input.backKeyDown()) return;
    if (UseBackKey()) input.ClaimBackPress();
    // Checked after every back press, whether or not it was claimed.
    if (GlobalVariables::quitGame) gameObject().world().RequestQuit();
}

bool MenuManager::UseBackKey() {
    auto& world = gameObject().world();
    const int index = world.scenes().activeSceneIndex();
    // Scene 2 with no popup up: the start picture is closed first if it is showing, and the next
    // press quits. Quitting returns false, so that press stays unclaimed.
    if (index == 2 && !popupOpened) {
        if (startInterstitialOpened_) {
            startInterstitialOpened_ = false;
            // The start picture is the third entry of disabledObjects. With a shorter list the
            // call gets null and hides nothing.
            ClosePopUpMenu(disabledObjects.size() > 2 ? disabledObjects[2].get() : nullptr);
            return true;
        }
        world.RequestQuit();
        return false;
    }
    if (!popupOpened && index == 3) {
        if (auto* controller = LevelManager::levelManager.get()) controller->PauseGame();
        return true;
    }
    // Outside scene 3 a popup can be closed by the back key just when its arrival is over.
    if (popupOpened && popupFullyOpened && index != 3) {
        if (auto* popup = currentPopUpMenu.get()) ClosePopUpMenu(&popup->gameObject());
        return true;
    }
    // Scene 3 resumes even while its popup is still arriving, without waiting for
    // popupFullyOpened.
    if (popupOpened && index == 3) {
        if (auto* controller = LevelManager::levelManager.get()) controller->ContinueGame();
        return true;
    }
    // Left over are a popup still arriving outside scene 3, say 0.8 s into its 1.2 s, and a scene
    // other than 2 or 3 with no popup. The press stays unclaimed, so its release goes on to
    // GeneralFunction.
    return false;
}

void MenuManager::LoadCheckedScene(const std::string& levelName, bool async) {
    if (levelName.empty()) {
        engine::Log::Line("Can't load scene: Level name to set");
        return;
    }
    // A SceneError from the scene manager ends up in the log, so a button with a bad scene name
    // leaves the player where they are.
    try {
        auto& scenes = gameObject().world().scenes();
        if (async) {
            scenes.LoadSceneAsync(levelName);
        } else {
            scenes.LoadScene(levelName);
        }
    } catch (const engine::SceneError& e) {
        engine::Log::Line(std::string("Can't load scene: ") + e.what());
    }
}

void MenuManager::LoadScene(const std::string& levelName) {
    LoadCheckedScene(levelName, false);
}
void MenuManager::LoadSceneAsync(const std::string& levelName) {
    LoadCheckedScene(levelName, true);
}
void MenuManager::OpenLevelScene(const std::string& levelName) {
    gameObject().world().scenes().LoadScene(levelName);
}

void MenuManager::BlockInput() {
    auto* holder = loadingHolder.get();
    // The callers here go on to load another scene, so nothing switches the blocking off again.
    if (auto* group = holder ? holder->GetComponent<engine::CanvasGroup>() : nullptr)
        group->blocksRaycasts = true;
}

void MenuManager::LoadSceneWithLoading(const std::string& sceneName) {
    StartCoroutine("LoadingSequence", LoadingSequence(sceneName));
}

// The name is taken by value because the sequence outlives the call that started it; a reference
// to the caller's string could dangle after the wait.
engine::Sequence MenuManager::LoadingSequence(std::string sceneName) {
    auto* holder = loadingHolder.get();
    // The whole sequence hangs on loadingHolder: with none it ends here and loads no scene. A
    // holder without a first child or an Animator on it just goes without the animation.
    if (!holder) co_return;
    BlockInput();
    if (auto* arriving =
            holder->child(0) ? holder->child(0)->GetComponent<engine::Animator>() : nullptr)
        arriving->Play("LoadingArriving", 0, 0);
    // A fixed 2 s for the loading picture to arrive; the load itself begins after it.
    co_await engine::WaitForSeconds(kLoadingScreenSeconds);
    gameObject().world().scenes().LoadScene(sceneName);
}

void MenuManager::HomeButtonPressed() {
    // Goes by way of the loading screen, while BackButtonPressed loads the same scene at once.
    LoadSceneWithLoading("MainScene");
}
void MenuManager::NextPatientPressed() {
    LoadSceneWithLoading("CharacterSelect");
}

void MenuManager::PlayButtonPressed() {
    BlockInput();
    gameObject().world().scenes().LoadScene("Level");
}

void MenuManager::BackButtonPressed() {
    BlockInput();
    gameObject().world().scenes().LoadScene("MainScene");
}

void MenuManager::AboutButtonPressed() {
    gameObject().world().scenes().LoadScene("About");
}

void MenuManager::ShowLeaderboard() {
    if (auto* global = GlobalVariables::globalVariables.get()) global->ShowLeaderboard();
}

void MenuManager::RateButtonClicked() {
    // The identifier is filled in by GlobalVariables::Awake, which has to run before this link is
    // of use.
    engine::OpenUrl("market://details?id=" + GlobalVariables::applicationID);
}

void MenuManager::ShowPopUpMessage(const std::string& title, const std::string& text) {
    if (auto* header = popupMessageHeaderText.get()) header->text = title;
    if (auto* body = popupMessageText.get()) body->text = text;
    // The texts are written before the slot is checked. With the message popup already up they
    // change in place; with another popup up they are stored but the message does not open.
    ShowPopUpMenu(popupMessageObject.get());
}

void MenuManager::ShowPopUpMessageTitleText(const std::string& title) {
    // Sets the title and opens nothing. Call it before ShowPopUpMessageCustomMessageText, which
    // sets the body and opens the popup.
    if (auto* header = popupMessageHeaderText.get()) header->text = title;
}

void MenuManager::ShowPopUpMessageCustomMessageText(const std::string& text) {
    if (auto* body = popupMessageText.get()) body->text = text;
    ShowPopUpMenu(popupMessageObject.get());
}

void MenuManager::ShowPopUpDialog(const std::string& title, const std::string& text) {
    // Dialogs have no popup of their own: all three dialog calls write to the message popup, so
    // the two kinds replace each other's text.
    ShowPopUpMessage(title, text);
}

void MenuManager::ShowPopUpDialogTitleText(const std::string& title) {
    ShowPopUpMessageTitleText(title);
}

void MenuManager::ShowPopUpDialogCustomMessageText(const std::string& text) {
    ShowPopUpMessageCustomMessageText(text);
}

void MenuManager::ToggleSound() {
    SoundManager::ToggleSound();
}

void MenuManager::PlayButtonClickSound() {
    SoundManager::PlaySound("ButtonClick");
}

void RegisterMenuManager(engine::Registry& r) {
    engine::TypeBuilder<Menu>(r, "Menu")
        .Op("ResetObject", &Menu::ResetObject)
        .Op("DisableObject", &Menu::DisableObject);
    // The builder has a name here, unlike the one above, because AddPreferenceClockOps must add
    // the shared helpers to it before the manager's own members follow.
    engine::TypeBuilder<MenuManager> menuManager(r, "MenuManager");
    AddPreferenceClockOps(menuManager);
    menuManager.Field("currentMenu", &MenuManager::currentMenu)
        .Field("disabledObjects", &MenuManager::disabledObjects)
        .Field("popupOpened", &MenuManager::popupOpened)
        .Field("popupFullyOpened", &MenuManager::popupFullyOpened)
        .Field("soundButton", &MenuManager::soundButton)
        .Field("loadingHolder", &MenuManager::loadingHolder)
        .Field("popupMessageObject", &MenuManager::popupMessageObject)
        .Field("popupMessageText", &MenuManager::popupMessageText)
        .Field("popupMessageHeaderText", &MenuManager::popupMessageHeaderText)
        .Field("leaderboardButton", &MenuManager::leaderboardButton)
        .Op("ShowMenu", &MenuManager::ShowMenu)
        .Op("CloseMenu", &MenuManager::CloseMenu)
        .Op("EnableObject", &MenuManager::EnableObject)
        .Op("DisableObject", &MenuManager::DisableObject)
        .Op("ShowPopUpMenu", &MenuManager::ShowPopUpMenu)
        .Op("ClosePopUpMenu", &MenuManager::ClosePopUpMenu)
        .Op("ShowMessage", &MenuManager::ShowMessage)
        .Op("ShowPopUpMessage", &MenuManager::ShowPopUpMessage)
        .Op("ShowPopUpMessageTitleText", &MenuManager::ShowPopUpMessageTitleText)
        .Op("ShowPopUpMessageCustomMessageText", &MenuManager::ShowPopUpMessageCustomMessageText)
        .Op("ShowPopUpDialog", &MenuManager::ShowPopUpDialog)
        .Op("ShowPopUpDialogTitleText", &MenuManager::ShowPopUpDialogTitleText)
        .Op("ShowPopUpDialogCustomMessageText", &MenuManager::ShowPopUpDialogCustomMessageText)
        .Op("ToggleSound", &MenuManager::ToggleSound)
        .Op("LoadScene", &MenuManager::LoadScene)
        .Op("LoadSceneAsync", &MenuManager::LoadSceneAsync)
        .Op("OpenLevelScene", &MenuManager::OpenLevelScene)
        .Op("LoadSceneWithLoading", &MenuManager::LoadSceneWithLoading)
        .Op("HomeButtonPressed", &MenuManager::HomeButtonPressed)
        .Op("NextPatientPressed", &MenuManager::NextPatientPressed)
        .Op("PlayButtonPressed", &MenuManager::PlayButtonPressed)
        .Op("BackButtonPressed", &MenuManager::BackButtonPressed)
        .Op("AboutButtonPressed", &MenuManager::AboutButtonPressed)
        .Op("ShowLeaderboard", &MenuManager::ShowLeaderboard)
        .Op("RateButtonClicked", &MenuManager::RateButtonClicked)
        .Op("PlayButtonClickSound", &MenuManager::PlayButtonClickSound);
}

}  // namespace game
