// Fingers on buttons: several landing in one step, each holding the button under it, and a press
// whose click changes the buttons before the next finger of the same step is looked at.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/world.hpp"
#include "engine/data/engine_types.hpp"
#include "engine/data/loader.hpp"
#include "engine/data/registry.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/ui.hpp"

namespace {

using engine::GameObject;
using engine::Json;

// What the left button's click does: counts, and lets the right button be pressed.
class Switch : public engine::Component {
  public:
    static inline int presses = 0;
    void Flip() {
        ++presses;
        if (auto* right = gameObject().world().Find("Right"))
            right->GetComponent<engine::Button>()->interactable = true;
    }
};

// Two buttons side by side; the right one can't be pressed until the left one is.
const Json kPanel = Json::parse(R"({
  "objects": [
    {"name": "Camera", "tag": "MainCamera", "components": [{"type": "Camera"}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "RectTransform"}],
     "children": [
       {"name": "Left", "position": [-300, 0, 0],
        "components": [{"type": "RectTransform", "size": [200, 200]}, {"type": "Image"},
                       {"type": "Button", "onClick": ["Switch.Flip"]}, {"type": "Switch"}]},
       {"name": "Right", "position": [300, 0, 0],
        "components": [{"type": "RectTransform", "size": [200, 200]}, {"type": "Image"},
                       {"type": "Button", "interactable": false}]}]}]
})");

struct Pointer : ::testing::Test {
    Pointer() {
        static const bool registered = [] {
            engine::RegisterEngineTypes(engine::Registry::Global());
            engine::TypeBuilder<Switch>(engine::Registry::Global(), "Switch")
                .Op("Flip", &Switch::Flip);
            return true;
        }();
        (void)registered;
        Switch::presses = 0;
        engine::UiSelection::Select(nullptr);
        engine::LoadSceneJson(world, kPanel, "panel");
        world.RunFrame(kStep);
        left = world.Find("Left");
        right = world.Find("Right");
    }
    engine::Vec2 ScreenOf(const GameObject* o) const {
        const auto p = engine::Camera::main()->WorldToScreenPoint(o->position());
        return {p.x, p.y};
    }
    engine::Vec2 Beside() const { return {ScreenOf(right).x + 400, ScreenOf(right).y}; }

    static constexpr double kStep = 1.0 / 60;
    engine::World world;
    GameObject* left = nullptr;
    GameObject* right = nullptr;
};

TEST_F(Pointer, FingersLandingTogetherEachHoldTheButtonUnderThem) {
    ASSERT_TRUE(left && right);
    auto& input = world.input();
    input.QueueTouchDown(0, ScreenOf(right));  // not pressable yet
    input.QueueTouchDown(1, Beside());
    input.QueueTouchDown(2, ScreenOf(left));
    input.QueueTouchDown(3, ScreenOf(left));
    world.RunFrame(kStep);
    EXPECT_EQ(engine::UiSelection::Selected(), left);
    for (int i : {0, 1, 3})
        input.QueueTouchUp(i);
    world.RunFrame(kStep);
    EXPECT_EQ(Switch::presses, 1) << "finger 3 pressed it; fingers 0 and 1 held nothing";
    EXPECT_EQ(engine::UiSelection::Selected(), nullptr) << "lifting it takes the focus off";
    input.QueueTouchUp(2);
    world.RunFrame(kStep);
    EXPECT_EQ(Switch::presses, 2) << "finger 2 held it too";
    EXPECT_EQ(engine::UiSelection::Selected(), nullptr);
}

TEST_F(Pointer, AFingerLandingAfterAPressInTheSameStepSeesWhatThePressChanged) {
    ASSERT_TRUE(left && right);
    auto& input = world.input();
    input.QueueTouchDown(0, ScreenOf(left));
    world.RunFrame(kStep);
    ASSERT_EQ(engine::UiSelection::Selected(), left);
    // Finger 0 lifts off the left button (whose click makes the right one pressable), and in the
    // same step finger 1 lands on the right one.
    input.QueueTouchUp(0);
    input.QueueTouchDown(1, ScreenOf(right));
    world.RunFrame(kStep);
    EXPECT_EQ(Switch::presses, 1);
    EXPECT_EQ(engine::UiSelection::Selected(), right);
    input.QueueTouchUp(1);
    world.RunFrame(kStep);
    EXPECT_EQ(engine::UiSelection::Selected(), nullptr);
}

}  // namespace
