#pragma once

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/ui/ui.hpp"

namespace engine {

class Registry;

// A view whose content slides up and down inside the view's own rectangle. The vertical position
// runs from 1 (the top of the content at the top of the view) to 0 (its bottom at the bottom); the
// content is placed there after every frame's updates.
class ScrollRect : public Component {
  public:
    Ref<RectTransform> content;
    float verticalNormalizedPosition = 1;

    void LateUpdate() override;
};

// Lays out the active children of its object in cells of one size, `constraintCount` to a row, from
// the top of its rectangle down, each row centred. Every child takes the cell's size.
class GridLayoutGroup : public Component {
  public:
    Vec2 cellSize{100, 100};
    Vec2 spacing{0, 0};
    int constraintCount = 1;

    void LateUpdate() override;
};

void RegisterScrollViews(Registry& registry);

}  // namespace engine
