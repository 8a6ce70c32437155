/*
 * Shows queued messages one at a time. ShowMessage appends to the queue and starts the oldest
 * message if none is showing; Show has Hide called by name after the message's time, and Hide has
 * CompleteHiding called a second later, which takes the next message. The isShowing flag stays set
 * through the hide animation, so a new message can't replace the text while the old one slides
 * out.
 */
#include "services/toast.hpp"

#include "engine/anim/animator.hpp"
#include "engine/data/registry.hpp"
#include "services/scheduled_tasks.hpp"

namespace game {

engine::Ref<Toast> Toast::instance;

namespace {
// The background is this much wider than the text it carries.
constexpr float kBackgroundPadding = 30;
// The hide animation takes at most this long.
constexpr float kHidingSeconds = 1;
}  // namespace

void Toast::Awake() {
    instance = this;
    SetEnabled(false);
}

// Switches the children only. The toast's own object stays active, since a task scheduled on it
// would not run if it were deactivated.
void Toast::SetEnabled(bool visible) {
    for (auto* child = gameObject().firstChild(); child; child = child->nextSibling())
        child->SetActive(visible);
}

void Toast::ShowMessage(const std::string& msg, float time) {
    queue.push_back({msg, time});
    ShowOldestToast();
}

void Toast::ShowOldestToast() {
    if (queue.empty() || isShowing) return;
    // A copy, because pop_front destroys the element.
    const AToast oldest = queue.front();
    queue.pop_front();
    Show(oldest);
}

void Toast::Show(const AToast& aToast) {
    SetMessage(aToast.msg);
    SetEnabled(true);
    if (auto* anim = gameObject().GetComponent<engine::Animator>()) anim->SetBool("show", true);
    Invoke("Hide", aToast.time);
    isShowing = true;
}

void Toast::SetMessage(const std::string& msg) {
    auto* holder = messageTransform.get();
    auto* label = holder ? holder->gameObject().GetComponent<engine::Text>() : nullptr;
    if (!label) return;
    label->text = msg;
    // In a later frame, once the label has laid out its new text.
    ScheduledTasks::Schedule(*this, 0, [this] {
        // Looked up again, as the objects may have gone since the call. A preferred width of 200
        // makes the background 230 wide; its height stays.
        auto* background = backgroundTransform.get();
        auto* shown = messageTransform.get();
        auto* text = shown ? shown->gameObject().GetComponent<engine::Text>() : nullptr;
        if (!background || !text) return;
        background->size = {text->preferredWidth() + kBackgroundPadding, background->size.y};
    });
}

void Toast::Hide() {
    if (auto* anim = gameObject().GetComponent<engine::Animator>()) anim->SetBool("show", false);
    Invoke("CompleteHiding", kHidingSeconds);
}

void Toast::CompleteHiding() {
    SetEnabled(false);
    // Cleared before the next call, which would otherwise return at once and leave the queue
    // waiting.
    isShowing = false;
    ShowOldestToast();
}

void RegisterToast(engine::Registry& r) {
    engine::TypeBuilder<Toast>(r, "Toast")
        .Field("backgroundTransform", &Toast::backgroundTransform)
        .Field("messageTransform", &Toast::messageTransform)
        .Field("isShowing", &Toast::isShowing)
        .Field("queue", &Toast::queue)
        .Static("instance", &Toast::instance)
        .Op("ShowMessage", &Toast::ShowMessage)
        .Op("SetMessage", &Toast::SetMessage)
        .Op("Hide", &Toast::Hide)
        .Op("CompleteHiding", &Toast::CompleteHiding);
}

}  // namespace game
