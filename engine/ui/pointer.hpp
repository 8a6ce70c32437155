#pragma once

#include <array>

#include "engine/core/ref.hpp"
#include "engine/input/input.hpp"

namespace engine {

class World;
class Button;

// Routes touches to buttons, as a pointer does: a touch that lands on an interactable button holds
// it (and the button takes the focus, so the play field ignores that touch); lifted over the same
// button, it presses it. The topmost button under the finger wins.
class UiPointer {
  public:
    void Step(World& world);
    // The topmost interactable button under a screen point, or null.
    static Button* ButtonAt(World& world, Vec2 screen);

  private:
    std::array<ObjectRef, Input::kMaxTouches> held_{};
};

}  // namespace engine
