#include "screens/menu_manager.hpp"

#include <algorithm>

#include "engine/core/world.hpp"
#include "engine/data/registry.hpp"
#include "engine/log/log.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/ui/button.hpp"
#include "screens/app_objects.hpp"
#include "screens/sound_manager.hpp"

namespace game {

using engine::GameObject;

// --- Menu -----------------------------------------------------------------------------------

void Menu::Awake() { _animtor = gameObject().GetComponent<engine::Animator>(); }

bool Menu::IsOpen() const {
    auto* animator = _animtor.get();
    return animator && animator->GetBool("IsOpen");
}

void Menu::SetIsOpen(bool open) {
    if (auto* animator = _animtor.get()) animator->SetBool("IsOpen", open);
}

void Menu::ResetObject() { gameObject().SetActive(false); }

void Menu::DisableObject(const std::string& objectName) {
    auto* object = gameObject().world().Find(objectName);
    if (object && object->activeSelf()) object->SetActive(false);
}

// --- MenuManager ----------------------------------------------------------------------------

MenuManager* MenuManager::OfScene() {
    auto* world = engine::World::currentOrNull();
    auto* canvas = world ? world->Find("Canvas") : nullptr;
    return canvas ? canvas->GetComponent<MenuManager>() : nullptr;
}

void MenuManager::ShowMenu(GameObject* menu) {
    engine::Log::Line("ShowMwnu   " + (menu ? menu->name() : std::string("null")));
    if (auto* current = currentMenu.get()) {
        current->SetIsOpen(false);
        current->gameObject().SetActive(false);
    }
    if (!menu) return;
    currentMenu = menu->GetComponent<Menu>();
    menu->SetActive(true);
    if (auto* current = currentMenu.get()) current->SetIsOpen(true);
}

void MenuManager::CloseMenu(GameObject* menu) {
    engine::Log::Line("CloseMenu");
    if (!menu) return;
    if (auto* m = menu->GetComponent<Menu>()) m->SetIsOpen(false);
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
    if (popupOpened) popupFullyOpened = true;
}

void MenuManager::ClosePopUpMenu(GameObject* menu) {
    engine::Log::Line("ClosePopUpMenu");
    if (menu) StartCoroutine("HidePopUp", HidePopUp(menu->ref()));
    if (GlobalVariables::quitGame) gameObject().world().RequestQuit();
}

engine::Sequence MenuManager::HidePopUp(engine::ObjectRef menu) {
    auto* object = menu.get();
    if (!object) co_return;
    if (auto* m = object->GetComponent<Menu>()) m->SetIsOpen(false);
    closing_.push_back(menu);
    const float wait = object->name() == "PopUpPause" ? kPauseClosingSeconds : kPopupClosingSeconds;
    co_await engine::WaitForSeconds(wait);
    FinishHiding(menu.get());
    std::erase(closing_, menu);
}

void MenuManager::FinishHiding(GameObject* menu) {
    if (!menu) return;
    engine::Log::Line(menu->name());
    popupOpened = false;
    popupFullyOpened = false;
    // A "HospitalSelect" scene keeps its back button off while a popup is up.
    auto& world = gameObject().world();
    if (world.scenes().activeSceneName() == "HospitalSelect") {
        auto* back = world.Find("BackButton");
        if (auto* button = back ? back->GetComponent<engine::Button>() : nullptr) button->enabled = true;
    }
    menu->SetActive(false);
}

void MenuManager::FinishClosingPopups() {
    if (closing_.empty()) return;
    StopCoroutine("HidePopUp");
    const auto closing = closing_;
    closing_.clear();
    for (const auto& menu : closing) FinishHiding(menu.get());
}

void MenuManager::ShowMessage(const std::string& message) { engine::Log::Line(message); }

void MenuManager::ShowPopUpMessage(const std::string& title, const std::string& text) {
    if (auto* header = popupMessageHeaderText.get()) header->text = title;
    if (auto* body = popupMessageText.get()) body->text = text;
    ShowPopUpMenu(popupMessageObject.get());
}

void MenuManager::ShowPopUpMessageTitleText(const std::string& title) {
    if (auto* header = popupMessageHeaderText.get()) header->text = title;
}

void MenuManager::ShowPopUpMessageCustomMessageText(const std::string& text) {
    if (auto* body = popupMessageText.get()) body->text = text;
    ShowPopUpMenu(popupMessageObject.get());
}

void MenuManager::ShowPopUpDialog(const std::string& title, const std::string& text) {
    ShowPopUpMessage(title, text);
}

void MenuManager::ShowPopUpDialogTitleText(const std::string& title) {
    ShowPopUpMessageTitleText(title);
}

void MenuManager::ShowPopUpDialogCustomMessageText(const std::string& text) {
    ShowPopUpMessageCustomMessageText(text);
}

void MenuManager::ToggleSound() { SoundManager::ToggleSound(); }

void MenuManager::PlayButtonClickSound() { SoundManager::PlaySound("ButtonClick"); }

void RegisterMenuManager(engine::Registry& r) {
    engine::TypeBuilder<Menu>(r, "Menu")
        .Op("ResetObject", &Menu::ResetObject)
        .Op("DisableObject", &Menu::DisableObject);
    engine::TypeBuilder<MenuManager>(r, "MenuManager")
        .Field("currentMenu", &MenuManager::currentMenu)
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
        .Op("PlayButtonClickSound", &MenuManager::PlayButtonClickSound);
}

}  // namespace game
