#pragma once

#include <string>
#include <vector>

#include "engine/anim/animator.hpp"
#include "engine/core/component.hpp"
#include "engine/sequence/sequence.hpp"
#include "engine/ui/ui.hpp"
#include "services/cutils.hpp"

namespace engine {
class Registry;
}

namespace game {

// A menu panel or popup: its animation state machine arrives when "IsOpen" turns true and
// departs when it turns false.
class Menu : public engine::Component {
  public:
    void Awake() override;

    bool IsOpen() const;
    void SetIsOpen(bool open);

    // Animation events of the panel's own animations.
    void ResetObject();
    void DisableObject(const std::string& objectName);

  private:
    engine::Ref<engine::Animator> _animtor;
};

// The menus of a scene, on its "Canvas": one current menu panel, at most one popup at a time with
// its arrival and departure, and the general message popup. The preference and clock helpers of
// the shared services are its class-wide operations too.
class MenuManager : public engine::Component, public PreferenceClockOps {
  public:
    engine::Ref<Menu> currentMenu;
    std::vector<engine::ObjectRef> disabledObjects;
    bool popupOpened = false;
    bool popupFullyOpened = false;
    engine::ObjectRef soundButton;
    engine::ObjectRef loadingHolder;
    engine::ObjectRef popupMessageObject;
    engine::Ref<engine::Text> popupMessageText;
    engine::Ref<engine::Text> popupMessageHeaderText;
    engine::ObjectRef leaderboardButton;

    static constexpr float kPopupOpeningSeconds = 1.2f;
    static constexpr float kPauseClosingSeconds = 0.17f;
    static constexpr float kPopupClosingSeconds = 1.2f;

    // The menu manager of the active scene: the one on "Canvas".
    static MenuManager* OfScene();

    void ShowMenu(engine::GameObject* menu);
    void CloseMenu(engine::GameObject* menu);
    void EnableObject(engine::GameObject* object);
    void DisableObject(engine::GameObject* object);
    void ShowPopUpMenu(engine::GameObject* menu);
    void ClosePopUpMenu(engine::GameObject* menu);
    // Ends every close still under way at once, as if its wait had passed. The end of a game
    // uses it so that its popup never waits for a departure that frozen time would hold forever.
    void FinishClosingPopups();
    void ShowMessage(const std::string& message);
    void ShowPopUpMessage(const std::string& messageTitleText, const std::string& messageText);
    void ShowPopUpMessageTitleText(const std::string& messageTitleText);
    void ShowPopUpMessageCustomMessageText(const std::string& messageText);
    void ShowPopUpDialog(const std::string& dialogTitleText, const std::string& dialogMessageText);
    void ShowPopUpDialogTitleText(const std::string& dialogTitleText);
    void ShowPopUpDialogCustomMessageText(const std::string& dialogMessageText);
    void ToggleSound();
    void PlayButtonClickSound();

    // What the menu manager does when its scene starts: the popups it keeps, the objects switched
    // off, the first menu, and on the main menu the rate prompt of every sixth start.
    void Start() override;
    // The back key going down: it quits, pauses, resumes or closes what is open. A press used
    // for anything but quitting is claimed, so that its release asks nothing of the exit toast.
    void Update() override;

    // Scene changes.
    void LoadScene(const std::string& levelName);
    void LoadSceneAsync(const std::string& levelName);
    void OpenLevelScene(const std::string& levelName);
    void LoadSceneWithLoading(const std::string& sceneName);
    void HomeButtonPressed();
    void NextPatientPressed();
    void PlayButtonPressed();
    void BackButtonPressed();
    void AboutButtonPressed();
    void ShowLeaderboard();
    void RateButtonClicked();

    static constexpr float kLoadingScreenSeconds = 2.0f;

    bool startInterstitialOpened() const { return startInterstitialOpened_; }
    // The start picture of the cross-promotion is up: the back key closes it rather than quitting.
    void SetStartInterstitialOpened(bool opened) { startInterstitialOpened_ = opened; }

  private:
    friend void RegisterMenuManager(engine::Registry&);
    engine::Sequence WaitForPopupToBeFullyOpened();
    engine::Sequence HidePopUp(engine::ObjectRef menu);
    engine::Sequence LoadingSequence(std::string sceneName);
    void BlockInput();
    void LoadCheckedScene(const std::string& levelName, bool async);
    void FinishHiding(engine::GameObject* menu);
    // True when the press paused, resumed or closed something.
    bool UseBackKey();

    engine::Ref<Menu> currentPopUpMenu;
    engine::ObjectRef ratePopUp;
    engine::ObjectRef crossPromotionInterstitial;
    bool startInterstitialOpened_ = false;
    std::vector<engine::ObjectRef> closing_;  // popups whose departure is under way
};

void RegisterMenuManager(engine::Registry& registry);

}  // namespace game
