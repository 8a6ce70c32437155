/*
 * Builds modal dialogs from templates, keeps the open ones on a stack and dims the scene behind
 * them. The controller copies a template, subscribes to the copy, pushes it and shows it. When a
 * dialog closes, its event leads back to the controller, which pops it and shows the one below, or
 * announces that none is left. The overlay follows the controller's opened and closed events, so
 * it needs the controller's Awake to have run before its own Start.
 */
#include "services/dialog.hpp"

#include <algorithm>

#include "engine/core/world.hpp"
#include "engine/data/registry.hpp"
#include "engine/input/input.hpp"
#include "engine/log/log.hpp"
#include "engine/scene/scene_manager.hpp"
#include "services/cutils.hpp"
#include "services/scheduled_tasks.hpp"

namespace game {

engine::Ref<DialogController> DialogController::instance;

namespace {

// The length of the animator's clip `name` in seconds, as the animator plays it; null when the
// animator has no such clip.
std::optional<float> ClipLength(const engine::Animator& animator, const std::string& name) {
    const auto& clips = animator.clips.data();
    if (name.empty() || !clips.is_object() || !clips.contains(name)) return std::nullopt;
    const auto& clip = clips[name];
    // A clip without a numeric duration counts as one second. The lower bound below turns a length
    // of 0 into 0.001, so the delay stays positive.
    float duration = 1;
    if (clip.is_object() && clip.contains("duration") && clip["duration"].is_number())
        duration = clip["duration"].get<float>();
    return std::max(0.001f, duration);
}

}  // namespace

// Dialog.

void Dialog::Awake() {
    if (!anim) anim = gameObject().GetComponent<engine::Animator>();
}

void Dialog::Start() {
    completeClosedHandle_ =
        onDialogCompleteClosed.AddListener(*this, [this] { OnDialogCompleteClosed(); });
    if (auto* canvas = gameObject().GetComponent<engine::Canvas>()) canvas->Fit();
}

void Dialog::Update() {
    if (enableEscape && engine::Input::Now().backKeyDown()) Close();
}

void Dialog::Show() {
    gameObject().SetActive(true);
    // Only an idle animator starts the show animation. In other states, or without an animator,
    // isShowing stays as it was and onDialogOpened does not fire. A dialog brought back from the
    // stack passes through here again.
    if (anim && IsIdle()) {
        isShowing = true;
        anim->SetTrigger("show");
        onDialogOpened.Invoke(this);
    }
    if (enableAd) ScheduledTasks::Schedule(*this, 0.3f, [] { CUtils::ShowInterstitialAd(); });
}

bool Dialog::IsIdle() {
    auto* animator = anim.get();
    info = animator ? animator->state : std::string();
    return info == "Idle";
}

void Dialog::Close() {
    if (!isShowing) return;
    // Cleared first, so a second Close during the hide animation, such as another back key press,
    // returns at once.
    isShowing = false;
    auto* animator = anim.get();
    const auto hiding = animator ? ClipLength(*animator, hidingAnimation) : std::nullopt;
    // The object outlives the call only when the hide animation can play. A dialog still growing
    // in is not idle, and one without the named clip has no length to wait for; both are removed
    // directly.
    if (animator && IsIdle() && hiding) {
        animator->SetTrigger("hide");
        ScheduledTasks::Schedule(*this, *hiding, [this] { DoClose(); });
    } else {
        DoClose();
    }
    // Fires as the hide animation begins, not when it ends, so the controller can bring back the
    // dialog below while this one is still leaving.
    onDialogClosed.Invoke(this);
}

void Dialog::DoClose() {
    gameObject().world().Destroy(&gameObject());
    onDialogCompleteClosed.Invoke();
}

void Dialog::Hide() {
    gameObject().SetActive(false);
    // While covered, Close does nothing, so this dialog cannot leave the stack that way until it
    // is shown again.
    isShowing = false;
    // Covered while it was still growing in: it stands still while inactive, and would never be
    // idle again to show when it comes back on top.
    if (auto* animator = anim.get(); animator && !IsIdle()) animator->Play("Idle", 0, 0);
}

void Dialog::OnDialogCompleteClosed() {
    onDialogCompleteClosed.RemoveListener(completeClosedHandle_);
}

void YesNoDialog::OnYesClick() {
    // The callback runs while this dialog is still the current one. A dialog it requests with
    // DONT_SHOW_IF_OTHERS_SHOWING is therefore destroyed rather than shown.
    if (onYesClick) onYesClick();
    Close();
}

void YesNoDialog::OnNoClick() {
    if (onNoClick) onNoClick();
    Close();
}

// DialogController.

Dialog* DialogController::GetDialog(DialogType type) {
    const auto index = static_cast<std::int64_t>(type);
    Dialog* base = index >= 0 && index < static_cast<std::int64_t>(baseDialogs.size())
                       ? baseDialogs[static_cast<std::size_t>(index)].get()
                       : nullptr;
    if (!base) {
        engine::Log::Line("No dialog template for dialog type " + std::to_string(index));
        return nullptr;
    }
    // Set on the template before copying, so that the copy carries the type that CloseDialog and
    // IsDialogShowing compare.
    base->dialogType = type;
    auto* copy = gameObject().world().Instantiate(base->gameObject(), gameObject().position());
    return copy->GetComponent<Dialog>();
}

void DialogController::ShowDialog(int type) {
    ShowDialog(GetDialog(static_cast<DialogType>(type)), DialogShow::DONT_SHOW_IF_OTHERS_SHOWING);
}

void DialogController::ShowDialog(DialogType type, DialogShow option) {
    ShowDialog(GetDialog(type), option);
}

void DialogController::ShowDialog(Dialog* dialog, DialogShow option) {
    if (!dialog) return;
    if (auto* open = current.get()) {
        switch (option) {
            case DialogShow::DONT_SHOW_IF_OTHERS_SHOWING:
                gameObject().world().Destroy(&dialog->gameObject());
                return;
            case DialogShow::REPLACE_CURRENT:
                // Close reports back through OnOneDialogClosed. If this was the sole dialog,
                // onDialogsClosed fires here and onDialogsOpened below, so the overlay ends up on.
                open->Close();
                break;
            case DialogShow::STACK:
                open->Hide();
                break;
            case DialogShow::SHOW_PREVIOUS:
            case DialogShow::OVER_CURRENT:
                break;
        }
    }
    current = dialog;
    // A returning dialog is already on the stack with its listeners attached. Adding them again
    // would handle its next close twice, and pushing it would leave a duplicate entry.
    if (option != DialogShow::SHOW_PREVIOUS) {
        dialog->onDialogOpened.AddListener(*this, [this](Dialog* d) { OnOneDialogOpened(d); });
        dialog->onDialogClosed.AddListener(*this, [this](Dialog* d) { OnOneDialogClosed(d); });
        dialogs.push_back(dialog);
    }
    dialog->Show();
    onDialogsOpened.Invoke();
}

void DialogController::ShowYesNoDialog(const std::string& title, const std::string& content,
                                       std::function<void()> onYesListener,
                                       std::function<void()> onNoListenter, DialogShow option) {
    Dialog* made = GetDialog(DialogType::YesNo);
    if (!made) return;
    auto* dialog = dynamic_cast<YesNoDialog*>(made);
    if (!dialog) {
        engine::Log::Line("The YesNo dialog template is not a YesNoDialog");
        // GetDialog has already placed the copy in the world, so giving up must remove it.
        gameObject().world().Destroy(&made->gameObject());
        return;
    }
    if (auto* label = dialog->title.get()) label->text = title;
    if (auto* label = dialog->message.get()) label->text = content;
    dialog->onYesClick = std::move(onYesListener);
    dialog->onNoClick = std::move(onNoListenter);
    ShowDialog(dialog, option);
}

void DialogController::CloseCurrentDialog() {
    if (auto* open = current.get()) open->Close();
}

void DialogController::CloseDialog(DialogType type) {
    // Looks only at the top dialog; one of this type covered by another stays open.
    if (auto* open = current.get(); open && open->dialogType == type) open->Close();
}

bool DialogController::IsDialogShowing() {
    return static_cast<bool>(current);
}

bool DialogController::IsDialogShowing(DialogType type) {
    auto* open = current.get();
    return open && open->dialogType == type;
}

void DialogController::OnOneDialogOpened(Dialog*) {}

void DialogController::OnOneDialogClosed(Dialog* dialog) {
    if (dialog != current.get()) {
        // A dialog below the top that closes on its own (every open dialog hears the back key)
        // leaves the stack, so that it is never shown again once its object is gone.
        std::erase_if(dialogs,
                      [dialog](const engine::Ref<Dialog>& d) { return d.get() == dialog; });
        return;
    }
    // Emptied before anyone is told, so IsDialogShowing is false inside an onDialogsClosed
    // listener. With A covered by B, closing B pops B and shows A again.
    current = {};
    if (!dialogs.empty()) dialogs.pop_back();
    // Dialogs whose objects went some other way are skipped.
    while (!dialogs.empty() && !dialogs.back())
        dialogs.pop_back();
    if (dialogs.empty()) {
        onDialogsClosed.Invoke();
    } else {
        ShowDialog(dialogs.back().get(), DialogShow::SHOW_PREVIOUS);
    }
}

// DialogOverlay.

void DialogOverlay::Awake() {
    overlay = gameObject().GetComponent<engine::Image>();
}

void DialogOverlay::Start() {
    auto* controller = DialogController::instance.get();
    if (!controller) {
        engine::Log::Line("DialogOverlay on " + gameObject().name() + ": no DialogController");
    } else {
        // Remembered so that OnDestroy unsubscribes from this same controller, even if a later one
        // has replaced the static instance.
        controller_ = controller;
        openedHandle_ =
            controller->onDialogsOpened.AddListener(*this, [this] { SetOverlay(true); });
        closedHandle_ =
            controller->onDialogsClosed.AddListener(*this, [this] { SetOverlay(false); });
    }
    gameObject().world().scenes().AddLoadedListener(*this, [this](const std::string&, int) {
        if (isActiveAndEnabled()) SetOverlay(false);
    });
}

void DialogOverlay::OnDestroy() {
    if (auto* controller = controller_.get()) {
        controller->onDialogsOpened.RemoveListener(openedHandle_);
        controller->onDialogsClosed.RemoveListener(closedHandle_);
    }
}

void DialogOverlay::SetOverlay(bool on) {
    // Switches the image alone and leaves the object active, so the scene-load listener still
    // passes its isActiveAndEnabled test while the overlay is dark.
    if (auto* image = overlay.get()) image->enabled = on;
}

// Registration.

namespace {

// Shared by both dialog types, so a member added here is registered for each. Show and Close are
// virtual, and calls through these pointers reach a derived override.
template <class T>
void DialogFields(engine::TypeBuilder<T>& type) {
    type.Field("anim", &Dialog::anim)
        .Field("hidingAnimation", &Dialog::hidingAnimation)
        .Field("title", &Dialog::title)
        .Field("message", &Dialog::message)
        .Field("dialogType", &Dialog::dialogType)
        .Field("enableAd", &Dialog::enableAd)
        .Field("enableEscape", &Dialog::enableEscape)
        .Field("info", &Dialog::info)
        .Field("isShowing", &Dialog::isShowing)
        .Op("Show", &Dialog::Show)
        .Op("Close", &Dialog::Close)
        .Op("Hide", &Dialog::Hide)
        .Op("IsIdle", &Dialog::IsIdle)
        .Op("IsShowing", &Dialog::IsShowing)
        .Op("OnDialogCompleteClosed", &Dialog::OnDialogCompleteClosed);
}

}  // namespace

void RegisterDialogs(engine::Registry& r) {
    engine::TypeBuilder<Dialog> dialog(r, "Dialog");
    DialogFields(dialog);
    engine::TypeBuilder<YesNoDialog> yesNo(r, "YesNoDialog");
    DialogFields(yesNo);
    yesNo.Op("OnYesClick", &YesNoDialog::OnYesClick).Op("OnNoClick", &YesNoDialog::OnNoClick);

    using C = DialogController;
    engine::TypeBuilder<C>(r, "DialogController")
        .Field("current", &C::current)
        .Field("baseDialogs", &C::baseDialogs)
        .Field("dialogs", &C::dialogs)
        .Static("instance", &C::instance)
        .Op("ShowDialog", static_cast<void (C::*)(int)>(&C::ShowDialog))
        .Op("ShowDialog", static_cast<void (C::*)(DialogType, DialogShow)>(&C::ShowDialog))
        .Op("CloseCurrentDialog", &C::CloseCurrentDialog)
        .Op("CloseDialog", &C::CloseDialog)
        .Op("IsDialogShowing", static_cast<bool (C::*)()>(&C::IsDialogShowing))
        .Op("IsDialogShowing", static_cast<bool (C::*)(DialogType)>(&C::IsDialogShowing));

    engine::TypeBuilder<DialogOverlay>(r, "DialogOverlay")
        .Field("overlay", &DialogOverlay::overlay);
}

}  // namespace game
