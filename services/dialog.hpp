#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/anim/animator.hpp"
#include "engine/core/component.hpp"
#include "engine/ui/ui.hpp"
#include "services/event_slot.hpp"

namespace engine {
class Registry;
}

namespace game {

enum class DialogType : std::int32_t {
    QuitGame = 0,
    Pause = 1,
    Settings = 2,
    YesNo = 3,
    Ok = 4,
    // 5 is reserved and has no dialog.
    Win = 6,
    RateGame = 7,
};

// How a new dialog treats the one already open.
enum class DialogShow : std::int32_t {
    DONT_SHOW_IF_OTHERS_SHOWING = 0,
    REPLACE_CURRENT = 1,
    STACK = 2,
    SHOW_PREVIOUS = 3,
    OVER_CURRENT = 4,
};

// A modal dialog made from a template. It plays its show and hide animations (the animator's
// "show" and "hide" triggers, from its "Idle" state), closes on the back key, and can ask for an
// advertisement when it opens.
class Dialog : public engine::Component {
  public:
    engine::Ref<engine::Animator> anim;
    // The name of the hide animation's clip in `anim`; its length is the hiding time ("" for
    // none).
    std::string hidingAnimation;
    engine::Ref<engine::Text> title;
    engine::Ref<engine::Text> message;
    EventSlot<Dialog*> onDialogOpened;
    EventSlot<Dialog*> onDialogClosed;
    EventSlot<> onDialogCompleteClosed;
    EventSlot<Dialog*> onButtonCloseClicked;
    DialogType dialogType = DialogType::QuitGame;
    bool enableAd = true;
    bool enableEscape = true;
    std::string info;  // the state the last idle test read
    bool isShowing = false;

    void Awake() override;
    void Start() override;
    void Update() override;

    virtual void Show();
    virtual void Close();
    void Hide();
    bool IsIdle();
    bool IsShowing() { return isShowing; }
    virtual void OnDialogCompleteClosed();

    // Called when the hiding time is over: removes the dialog's object.
    void DoClose();

  private:
    EventSlot<>::Handle completeClosedHandle_ = 0;
};

// A dialog with a yes and a no button.
class YesNoDialog : public Dialog {
  public:
    std::function<void()> onYesClick;
    std::function<void()> onNoClick;

    virtual void OnYesClick();
    virtual void OnNoClick();
};

// Shows the dialogs of a scene and keeps the open ones on a stack, so that closing the top one
// brings back the one below.
class DialogController : public engine::Component {
  public:
    engine::Ref<Dialog> current;
    std::vector<engine::Ref<Dialog>> baseDialogs;  // templates, by DialogType value
    EventSlot<> onDialogsOpened;
    EventSlot<> onDialogsClosed;
    std::vector<engine::Ref<Dialog>> dialogs;  // the stack, top last

    static engine::Ref<DialogController> instance;

    void Awake() override { instance = this; }

    void ShowDialog(int type);
    void ShowDialog(DialogType type, DialogShow option);
    void ShowDialog(Dialog* dialog, DialogShow option);
    void ShowYesNoDialog(const std::string& title, const std::string& content,
                         std::function<void()> onYesListener, std::function<void()> onNoListenter,
                         DialogShow option);
    // A new copy of the template of `type`, at the controller's place; null when there is none.
    Dialog* GetDialog(DialogType type);
    void CloseCurrentDialog();
    void CloseDialog(DialogType type);
    bool IsDialogShowing();
    bool IsDialogShowing(DialogType type);

    void OnOneDialogOpened(Dialog* dialog);
    void OnOneDialogClosed(Dialog* dialog);
};

// The dimming image behind the dialogs: on while any dialog is open, off when the last one has
// closed and after every scene load.
class DialogOverlay : public engine::Component {
  public:
    engine::Ref<engine::Image> overlay;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

  private:
    void SetOverlay(bool on);
    engine::Ref<DialogController> controller_;
    EventSlot<>::Handle openedHandle_ = 0;
    EventSlot<>::Handle closedHandle_ = 0;
};

void RegisterDialogs(engine::Registry& registry);

}  // namespace game
