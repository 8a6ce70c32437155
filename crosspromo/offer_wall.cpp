/*
 * Runs the offer wall's visible parts: items that open their app's store page, an icon that turns
 * through the promoted apps, and two ways of laying out a list. The icon changer looks at
 * CrossPromotion's class-wide state once to pick feed or built-in icons, then loops in a
 * coroutine. The scroll view notices from its own Update that it has come on, clears its grid and
 * rebuilds it after a delay. The list container sizes itself and places its children when
 * SetSizeAndChildern is called.
 */
#include "crosspromo/offer_wall.hpp"

#include <algorithm>
#include <cmath>

#include "crosspromo/cross_promotion.hpp"
#include "crosspromo/store_link.hpp"
#include "engine/core/world.hpp"
#include "engine/data/registry.hpp"
#include "screens/sound_manager.hpp"

namespace game {

// Has to be asked in every frame the owner is active: a gap in the frame numbers is the sign that
// it was off. Asked in frames 10, 11 and then 20, it says no for 11 and yes for 20; asked again in
// frame 20 it says no, so one activation is reported once.
bool ActivationWatch::JustActivated(engine::Component& owner) {
    const std::int64_t frame = owner.gameObject().world().time().frameCount();
    const bool cameOn = frame != lastFrame_ + 1 && frame != lastFrame_;
    lastFrame_ = frame;
    return cameOn;
}

// --- Offer wall items -------------------------------------------------------------------------

void OfferWallLink::GetApp() {
    SoundManager::PlaySound("ButtonClick");
    OpenStoreAppLink(appLink);
}

// --- The rotating icon ------------------------------------------------------------------------

void OfferWallIconChanger::Start() {
    // Replaces whatever the scene data put in iconHolder. Without a RawImage the icon number still
    // moves on, but nothing is drawn.
    iconHolder = gameObject().GetComponent<engine::RawImage>();
    // Chosen once: feed data that arrives later leaves the built-in icons turning. With feed data
    // but no app kept there is no feed icon to show, so the built-in ones turn then too.
    if (CrossPromotion::internetOn && CrossPromotion::hasData &&
        !CrossPromotion::ListGamesOfferWall.empty()) {
        StartCoroutine("ChangeIconOnline", ChangeIconOnline());
    } else {
        StartCoroutine("ChangeIconOffline", ChangeIconOffline());
    }
}

// Shows the current icon first, then moves the number on. With three icons it runs 0, 1, 2, 0; a
// stored 7 shows icon 0 and leaves 1. An empty list has to leave first, since count - 1 would wrap
// round.
template <class IconAt>
void OfferWallIconChanger::ShowNext(std::size_t count, IconAt iconAt) {
    if (count == 0) return;
    // A number past the end (scene data, or a shorter list) starts again from the first icon.
    if (currentIconNumber < 0 || static_cast<std::size_t>(currentIconNumber) >= count)
        currentIconNumber = 0;
    if (auto* holder = iconHolder.get())
        holder->texture = iconAt(static_cast<std::size_t>(currentIconNumber));
    currentIconNumber =
        static_cast<std::size_t>(currentIconNumber) == count - 1 ? 0 : currentIconNumber + 1;
}

// The size is read afresh each turn, so a list that has shrunk or been cleared meanwhile is met by
// ShowNext's checks.
engine::Sequence OfferWallIconChanger::ChangeIconOnline() {
    for (;;) {
        // The feed's list is class-wide: the lambda reads it without a capture.
        ShowNext(CrossPromotion::ListGamesOfferWall.size(),
                 [](std::size_t i) { return CrossPromotion::ListGamesOfferWall[i].appIcon; });
        co_await engine::WaitForSeconds(timePeriodOfChange);
    }
}

engine::Sequence OfferWallIconChanger::ChangeIconOffline() {
    for (;;) {
        ShowNext(listOfIcons.size(), [this](std::size_t i) { return listOfIcons[i]; });
        co_await engine::WaitForSeconds(timePeriodOfChange);
    }
}

// --- The scrolling list -----------------------------------------------------------------------

void DynamicScrollView::Update() {
    if (activation_.JustActivated(*this)) OnEnabled();
}

// The rebuild waits for kBuildDelay, because the cleared items remain children until the frame
// ends and SetContentHeight would count them with the new ones.
void DynamicScrollView::OnEnabled() {
    if (noOfItems <= 0) return;
    ClearOldElement();
    Invoke("InitializeList", kBuildDelay);
}

engine::GameObject* DynamicScrollView::Grid() const {
    auto* grid = gridLayout.get();
    return grid ? &grid->gameObject() : nullptr;
}

void DynamicScrollView::InitializeList() {
    for (int k = 1; k <= noOfItems; ++k)
        InitializeNewItem("TabButton" + std::to_string(k));
    SetContentHeight();
}

// Each copy goes in front of the others, so three items built into an empty grid stand as
// TabButton3, TabButton2, TabButton1. The copy is switched on explicitly, so the original can stay
// inactive as a template.
void DynamicScrollView::InitializeNewItem(const std::string& name) {
    auto* original = item.get();
    auto* grid = Grid();
    if (!original || !grid) return;
    auto* copy = gameObject().world().Instantiate(*original, grid);
    copy->setName(name);
    copy->setLocalScale({1, 1, 1});
    copy->SetActive(true);
    copy->SetAsFirstSibling();
}

void DynamicScrollView::ClearOldElement() {
    if (noOfItems > 0) {
        if (auto* grid = Grid()) {
            auto& world = gameObject().world();
            // Destroy takes effect at the end of the frame, so the nextSibling of a destroyed
            // child can still be followed.
            for (auto* child = grid->firstChild(); child; child = child->nextSibling())
                world.Destroy(child);
        }
    }
    SetContentHeight();
}

// Each child counts as one row: four cells 100 high with spacing 10 give 400 + 30 + 50 = 480.
void DynamicScrollView::SetContentHeight() {
    auto* grid = gridLayout.get();
    auto* content = scrollContent.get();
    if (!grid || !content) return;
    const auto* gridRect = grid->gameObject().GetComponent<engine::RectTransform>();
    const float width = gridRect ? gridRect->size.x : 0;
    // Items destroyed this frame are still children until the frame ends, and still count.
    const auto n = static_cast<float>(grid->gameObject().childCount());
    content->size = {width, grid->cellSize.y * n + grid->spacing.y * (n - 1) + 50};
}

void DynamicScrollView::AddNewElement() {
    auto* grid = Grid();
    if (!grid) return;
    InitializeNewItem(std::to_string(grid->childCount() + 1));
    SetContentHeight();
    if (auto* view = scrollRect.get())
        StartMoveTowardsTarget(kScrollSeconds, view->verticalNormalizedPosition, 0);
}

void DynamicScrollView::StartMoveTowardsTarget(float time, float from, float target) {
    StartCoroutine("MoveTowardsTarget", MoveTowardsTarget(time, from, target));
}

// Moves by elapsed time: with time 0.5 and frames of 0.125 seconds, progress grows by 0.25 and
// ends in four steps. The clamp makes the last step land on target when a long frame overshoots.
// time must be above zero, as it is a divisor.
engine::Sequence DynamicScrollView::MoveTowardsTarget(float time, float from, float target) {
    const float rate = 1.0f / time;
    float progress = 0;
    while (progress < 1) {
        progress += rate * engine::Time::Now().deltaTime();
        if (auto* view = scrollRect.get())
            view->verticalNormalizedPosition =
                std::lerp(from, target, std::clamp(progress, 0.0f, 1.0f));
        co_await engine::WaitForNextFrame();
    }
}

// --- The list container -----------------------------------------------------------------------

void DynamicContentSize::SetSizeAndChildern() {
    StartCoroutine("SetSizeAndChildern", LayOut());
}

engine::Sequence DynamicContentSize::LayOut() {
    co_await engine::WaitForEndOfFrame();
    auto& container = gameObject();
    auto* rect = container.GetComponent<engine::RectTransform>();
    auto* first = container.firstChild();
    auto* firstRect = first ? first->GetComponent<engine::RectTransform>() : nullptr;
    if (!rect || !firstRect) co_return;
    const auto n = static_cast<float>(container.childCount());
    if (isVertical) {
        rect->size = {rect->size.x, 1};
        // The first item is the measure for all; its size replaces the stored itemSize.
        itemSize = firstRect->size.y;
    } else {
        rect->size = {1, rect->size.y};
        itemSize = firstRect->size.x;
    }
    first->setLocalScale({1, 1, 1});
    // One gap before, between and after the items: three of 100 with spacing 10 make 40 + 300 =
    // 340. Positions count from the middle, so the first centre is 170 - 10 - 50 = 110, then 0 and
    // -110.
    const float length = itemSpacing * (n + 1) + itemSize * n;
    rect->size =
        isVertical ? engine::Vec2{rect->size.x, length} : engine::Vec2{length, rect->size.y};
    // The first item at the top (or the right end), the others after it.
    float p = length / 2 - itemSpacing - itemSize / 2;
    for (auto* child = first; child; child = child->nextSibling()) {
        child->setLocalScale({1, 1, 1});
        if (auto* childRect = child->GetComponent<engine::RectTransform>()) {
            childRect->size = isVertical ? engine::Vec2{rect->size.x, itemSize}
                                         : engine::Vec2{itemSize, rect->size.y};
        }
        child->setLocalPosition(isVertical ? engine::Vec3{0, p, 0} : engine::Vec3{p, 0, 0});
        p -= itemSpacing + itemSize;
    }
}

void RegisterOfferWall(engine::Registry& r) {
    engine::TypeBuilder<OfferWallLink>(r, "OfferWallLink")
        .Field("appLink", &OfferWallLink::appLink)
        .Op("GetApp", &OfferWallLink::GetApp);
    engine::TypeBuilder<OfferWallIconChanger>(r, "OfferWallIconChanger")
        .Field("iconHolder", &OfferWallIconChanger::iconHolder)
        .Field("listOfIcons", &OfferWallIconChanger::listOfIcons)
        .Field("currentIconNumber", &OfferWallIconChanger::currentIconNumber)
        .Field("timePeriodOfChange", &OfferWallIconChanger::timePeriodOfChange);
    // The op MoveTowardsTarget leads to StartMoveTowardsTarget, which starts the sequence of that
    // name.
    engine::TypeBuilder<DynamicScrollView>(r, "DynamicScrollView")
        .EnabledField()
        .Field("noOfItems", &DynamicScrollView::noOfItems)
        .Field("item", &DynamicScrollView::item)
        .Field("gridLayout", &DynamicScrollView::gridLayout)
        .Field("scrollContent", &DynamicScrollView::scrollContent)
        .Field("scrollRect", &DynamicScrollView::scrollRect)
        .Op("InitializeList", &DynamicScrollView::InitializeList)
        .Op("AddNewElement", &DynamicScrollView::AddNewElement)
        .Op("SetContentHeight", &DynamicScrollView::SetContentHeight)
        .Op("ClearOldElement", &DynamicScrollView::ClearOldElement)
        .Op("MoveTowardsTarget", &DynamicScrollView::StartMoveTowardsTarget);
    engine::TypeBuilder<DynamicContentSize>(r, "DynamicContentSize")
        .Field("isVertical", &DynamicContentSize::isVertical)
        .Field("itemSpacing", &DynamicContentSize::itemSpacing)
        .Field("itemSize", &DynamicContentSize::itemSize)
        .Op("SetSizeAndChildern", &DynamicContentSize::SetSizeAndChildern);
}

}  // namespace game
