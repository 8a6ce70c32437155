#pragma once

#include <cstdint>

#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/sequence/sequence.hpp"
#include "engine/ui/raw_image.hpp"
#include "engine/ui/scroll_view.hpp"
#include "engine/ui/texture.hpp"
#include "engine/ui/ui.hpp"

namespace engine {
class Registry;
}

namespace game {

// Tells a component in its per-frame step that it has just come on, for the first time or again:
// its object was switched on, or the component itself enabled. Either way its per-frame step did
// not run in the frame before. A copy of a component starts with a watch of its own.
class ActivationWatch {
  public:
    ActivationWatch() = default;
    ActivationWatch(const ActivationWatch&) {}
    ActivationWatch& operator=(const ActivationWatch&) { return *this; }
    bool JustActivated(engine::Component& owner);

  private:
    std::int64_t lastFrame_ = -2;  // the frame of the last look
};

// An item of the offer wall: a tap opens the store page of the app it shows.
class OfferWallLink : public engine::Component {
  public:
    std::string appLink;

    void GetApp();
};

// An image that shows the feed's app icons in turn (the built-in ones without feed data), to draw
// the player to the offer wall.
class OfferWallIconChanger : public engine::Component {
  public:
    engine::Ref<engine::RawImage> iconHolder;
    std::vector<engine::TexturePtr> listOfIcons;
    int currentIconNumber = 0;
    float timePeriodOfChange = 3;

    void Start() override;
    engine::Sequence ChangeIconOnline();
    engine::Sequence ChangeIconOffline();

  private:
    // Shows icon `currentIconNumber` of `count` and moves on to the next, round to the first.
    template <class IconAt>
    void ShowNext(std::size_t count, IconAt iconAt);
};

// A scrolling list that builds `noOfItems` copies of `item` in its grid each time it is enabled.
class DynamicScrollView : public engine::Component {
  public:
    int noOfItems = 0;
    engine::ObjectRef item;
    engine::Ref<engine::GridLayoutGroup> gridLayout;
    engine::Ref<engine::RectTransform> scrollContent;
    engine::Ref<engine::ScrollRect> scrollRect;

    static constexpr float kBuildDelay = 0.1f;
    static constexpr float kScrollSeconds = 0.2f;

    // Rebuilds the list when the view has just been enabled.
    void Update() override;

    void InitializeList();
    void AddNewElement();
    void SetContentHeight();
    void ClearOldElement();
    engine::Sequence MoveTowardsTarget(float time, float from, float target);
    void StartMoveTowardsTarget(float time, float from, float target);

  private:
    void OnEnabled();
    void InitializeNewItem(const std::string& name);
    engine::GameObject* Grid() const;

    ActivationWatch activation_;
};

// Lays out the children of a list container in a column (or a row) of equal items.
class DynamicContentSize : public engine::Component {
  public:
    bool isVertical = true;
    float itemSpacing = 10;
    float itemSize = 0;

    // Lays the children out at the end of the current frame.
    void SetSizeAndChildern();

  private:
    engine::Sequence LayOut();
};

void RegisterOfferWall(engine::Registry& registry);

}  // namespace game
