#pragma once

#include <array>
#include <vector>

#include "engine/core/ref.hpp"
#include "engine/input/input.hpp"

namespace engine {

class World;
class Button;
class Camera;

// Routes touches to buttons, as a pointer does: a touch that lands on an interactable button holds
// it (and the button takes the focus, so the play field ignores that touch); lifted over the same
// button, it presses it. The topmost button under the finger wins.
class UiPointer {
  public:
    void Step(World& world);
    // The topmost interactable button under a screen point, or null.
    static Button* ButtonAt(World& world, Vec2 screen);

  private:
    // Where the buttons that can take a touch lie, in world units: what the quick look of a touch
    // asks of every button, worked out once for all the fingers that land in one step (nothing
    // moves between them until a press runs the game's code).
    struct Area {
        Button* button;
        float x, y, halfWidth, halfHeight;
    };
    struct QuickLook {
        Camera* camera = nullptr;
        std::vector<Area> areas;
    };
    static void Look(World& world, QuickLook& look);
    static Button* ButtonAt(World& world, Vec2 screen, const QuickLook& look);

    std::array<ObjectRef, Input::kMaxTouches> held_{};
    QuickLook look_;
};

}  // namespace engine
