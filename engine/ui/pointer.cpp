#include "engine/ui/pointer.hpp"

#include <cmath>
#include <vector>

#include "engine/core/world.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/ui.hpp"

namespace engine {

namespace {

// The half extents and centre of an object's rectangle in world units; false when it has none.
bool AreaOf(const GameObject& object, Vec3& centre, float& halfWidth, float& halfHeight) {
    auto* rect = object.GetComponent<RectTransform>();
    if (!rect) return false;
    centre = object.position();
    const Vec3 scale = object.lossyScale();
    halfWidth = std::fabs(rect->size.x * scale.x) * 0.5f;
    halfHeight = std::fabs(rect->size.y * scale.y) * 0.5f;
    return true;
}

bool Within(Vec2 world, float x, float y, float halfWidth, float halfHeight) {
    return std::fabs(world.x - x) <= halfWidth && std::fabs(world.y - y) <= halfHeight;
}

bool Covers(const GameObject& object, Vec2 world) {
    Vec3 centre;
    float halfWidth = 0;
    float halfHeight = 0;
    return AreaOf(object, centre, halfWidth, halfHeight) &&
           Within(world, centre.x, centre.y, halfWidth, halfHeight);
}

// Whether the object takes the pointer: a picture that is a raycast target, or a canvas group that
// blocks, unless a canvas group above it lets pointers through.
bool TakesPointer(const GameObject& object) {
    const auto* group = object.GetComponent<CanvasGroup>();
    const auto* image = object.GetComponent<Image>();
    // A picture that can't be seen (alpha 0: a popup's dimmer before it arrives) lets touches pass.
    const bool visibleImage = image && image->enabled && image->raycastTarget && image->color.a > 0;
    const bool takes = (group && group->blocksRaycasts) || visibleImage;
    if (!takes) return false;
    for (auto* p = object.parent(); p; p = p->parent()) {
        if (auto* above = p->GetComponent<CanvasGroup>(); above && !above->blocksRaycasts)
            return false;
    }
    return true;
}

}  // namespace

void UiPointer::Look(World& world, QuickLook& look) {
    look.camera = Camera::main();
    look.areas.clear();
    if (!look.camera) return;
    for (auto* button : Button::Live()) {
        // The place first: it is cheaper than asking every canvas group above the button.
        Vec3 centre;
        float halfWidth = 0;
        float halfHeight = 0;
        if (&button->gameObject().world() == &world && button->interactable &&
            button->isActiveAndEnabled() &&
            AreaOf(button->gameObject(), centre, halfWidth, halfHeight))
            look.areas.push_back({button, centre.x, centre.y, halfWidth, halfHeight});
    }
}

Button* UiPointer::ButtonAt(World& world, Vec2 screen) {
    QuickLook look;
    Look(world, look);
    return ButtonAt(world, screen, look);
}

Button* UiPointer::ButtonAt(World& world, Vec2 screen, const QuickLook& look) {
    auto* camera = look.camera;
    if (!camera) return nullptr;
    const Vec3 world3 = camera->ScreenToWorldPoint({screen.x, screen.y, 0});
    const Vec2 point{world3.x, world3.y};
    // Most touches land on the play field: look at the buttons first, and at the rest of the
    // scene only when one is under the finger.
    bool any = false;
    for (const auto& area : look.areas) {
        if (Within(point, area.x, area.y, area.halfWidth, area.halfHeight) &&
            area.button->IsInteractable()) {
            any = true;
            break;
        }
    }
    if (!any) return nullptr;
    Button* top = nullptr;
    // Hierarchy order is drawing order: the last button found is the one on top, and whatever
    // takes the pointer after it covers it.
    std::vector<GameObject*> stack;
    const auto roots = world.Roots();
    for (auto it = roots.rbegin(); it != roots.rend(); ++it)
        stack.push_back(*it);
    while (!stack.empty()) {
        auto* o = stack.back();
        stack.pop_back();
        if (!o->activeInHierarchy()) continue;
        if (auto* button = o->GetComponent<Button>();
            button && button->IsInteractable() && Covers(*o, point)) {
            top = button;
        } else if (top && !o->IsChildOf(&top->gameObject()) && TakesPointer(*o) &&
                   Covers(*o, point)) {
            top = nullptr;  // something drawn over the button takes the touch
        }
        for (auto* c = o->lastChild(); c; c = c->previousSibling())
            stack.push_back(c);
    }
    return top;
}

void UiPointer::Step(World& world) {
    const auto& input = world.input();
    bool looked = false;  // look_ holds this step's quick look
    auto quickLook = [&]() -> const QuickLook& {
        if (!looked) Look(world, look_);
        looked = true;
        return look_;
    };
    for (int i = 0; i < Input::kMaxTouches; ++i) {
        const auto* touch = input.GetTouch(i);
        auto& held = held_[static_cast<std::size_t>(i)];
        if (!touch) {
            held = ObjectRef();
            continue;
        }
        if (touch->phase == TouchPhase::Began) {
            auto* button = ButtonAt(world, touch->position, quickLook());
            held = button ? ObjectRef(&button->gameObject()) : ObjectRef();
            if (button) UiSelection::Select(&button->gameObject());
        } else if (touch->phase == TouchPhase::Ended) {
            auto* object = held.get();
            held = ObjectRef();
            if (!object) continue;
            if (UiSelection::Selected() == object) UiSelection::Select(nullptr);
            auto* button = ButtonAt(world, touch->position, quickLook());
            if (button && &button->gameObject() == object) {
                button->Press();
                looked = false;  // the press may have changed anything
            }
        }
    }
}

}  // namespace engine
