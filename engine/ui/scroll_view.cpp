/*
 * Positions objects from the sizes of their rectangles: ScrollRect slides one content object,
 * GridLayoutGroup arranges children in rows. Both work the positions out again on each LateUpdate,
 * so a value set elsewhere for a coordinate they control is overwritten. The arithmetic measures
 * from rectangle centres, with y pointing up.
 */
#include "engine/ui/scroll_view.hpp"

#include <algorithm>

#include "engine/data/registry.hpp"

namespace engine {

void ScrollRect::LateUpdate() {
    auto* view = gameObject().GetComponent<RectTransform>();
    auto* box = content.get();
    if (!view || !box) return;
    const float position = std::clamp(verticalNormalizedPosition, 0.0f, 1.0f);
    // At the top the content's upper edge meets the view's; at the bottom the lower edges meet.
    const float top = (view->size.y - box->size.y) * 0.5f;
    auto& moved = box->gameObject();
    auto local = moved.localPosition();
    // With a view 300 high and content 500, top is -100: position 1 gives y -100, 0 gives 100 and
    // 0.5 gives 0.
    local.y = top * (2 * position - 1);
    moved.setLocalPosition(local);
}

void GridLayoutGroup::LateUpdate() {
    const auto* own = gameObject().GetComponent<RectTransform>();
    const float height = own ? own->size.y : 0;
    // A count of 0 would make the division and remainder below undefined, so anything under 1 acts
    // as one column.
    const int columns = std::max(1, constraintCount);
    int index = 0;
    for (auto* child = gameObject().firstChild(); child; child = child->nextSibling()) {
        // A child on its way out leaves its cell to the ones that stay.
        if (!child->activeSelf() || child->destroyPending()) continue;
        const int row = index / columns;
        const int column = index % columns;
        ++index;
        const float rowWidth =
            static_cast<float>(columns) * cellSize.x + static_cast<float>(columns - 1) * spacing.x;
        // Three columns of 100 with spacing 10 make a row of 320, so x runs -110, 0, 110. A short
        // last row uses the same full width and so fills from the left.
        const float x = -rowWidth * 0.5f + cellSize.x * 0.5f +
                        static_cast<float>(column) * (cellSize.x + spacing.x);
        const float y =
            height * 0.5f - cellSize.y * 0.5f - static_cast<float>(row) * (cellSize.y + spacing.y);
        child->setLocalPosition({x, y, child->localPosition().z});
        if (auto* rect = child->GetComponent<RectTransform>()) rect->size = cellSize;
    }
}

void RegisterScrollViews(Registry& r) {
    TypeBuilder<ScrollRect>(r, "ScrollRect")
        .EnabledField()
        .Field("content", &ScrollRect::content)
        .Field("verticalNormalizedPosition", &ScrollRect::verticalNormalizedPosition);
    TypeBuilder<GridLayoutGroup>(r, "GridLayoutGroup")
        .EnabledField()
        .Field("cellSize", &GridLayoutGroup::cellSize)
        .Field("spacing", &GridLayoutGroup::spacing)
        .Field("constraintCount", &GridLayoutGroup::constraintCount);
}

}  // namespace engine
