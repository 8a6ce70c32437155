// Copies of an animated object: they share the clips they were copied with, yet each moves its
// own parts, plays on its own clock, and outlives the others.
#include <gtest/gtest.h>

#include "engine/ui/ui.hpp"
#include "sign_world.hpp"

namespace {

using engine::GameObject;
using engine::Json;
using sign_world::NoRefs;

struct AnimatorCopies : sign_world::SignWorld {
    static float Rise(GameObject* o) { return o->FindChild("Label")->localPosition().y; }
    static float Alpha(GameObject* o) {
        return o->FindChild("Label")->GetComponent<engine::Image>()->color.a;
    }
};

TEST_F(AnimatorCopies, EachCopyMovesItsOwnPartsOnItsOwnClock) {
    ASSERT_NE(sign, nullptr);
    auto* early = world.Instantiate(*sign);
    auto* late = world.Instantiate(*sign);
    auto* idle = world.Instantiate(*sign);

    AnimatorOf(early).Play("Rise");
    world.RunFrame(0.25);
    AnimatorOf(late).Play("Rise");
    world.RunFrame(0.25);

    EXPECT_FLOAT_EQ(Rise(early), 5);
    EXPECT_FLOAT_EQ(Alpha(early), 0.5f);
    EXPECT_FLOAT_EQ(Rise(late), 2.5f);
    EXPECT_FLOAT_EQ(Alpha(late), 0.75f);
    for (auto* still : {sign, idle}) {
        EXPECT_FLOAT_EQ(Rise(still), 0);
        EXPECT_FLOAT_EQ(Alpha(still), 1);
    }

    // The clips stay with the copies that are left when the original and a copy are gone.
    world.Destroy(sign);
    world.Destroy(early);
    world.RunFrame(0.25);
    world.RunFrame(0.25);
    EXPECT_FLOAT_EQ(Rise(late), 7.5f);
    EXPECT_FLOAT_EQ(Alpha(late), 0.25f);
}

TEST_F(AnimatorCopies, NewClipsReachLaterCopiesOnly) {
    ASSERT_NE(sign, nullptr);
    auto* before = world.Instantiate(*sign);

    // Data replaces the original's clips the way the runner's `set` does: the label now sinks.
    const auto* clips = engine::Registry::Global().Find("Animator")->field("clips");
    const Json sinking = Json::parse(R"({"Rise": {"duration": 1, "tracks": [
        {"path": "Label", "property": "position.y", "keys": [[0, 0], [1, -20]]}]}})");
    clips->load(AnimatorOf(sign), sinking, NoRefs{});
    auto* after = world.Instantiate(*sign);

    AnimatorOf(before).Play("Rise");
    AnimatorOf(after).Play("Rise");
    world.RunFrame(0.5);
    EXPECT_FLOAT_EQ(Rise(before), 5);
    EXPECT_FLOAT_EQ(Rise(after), -10);
    EXPECT_FLOAT_EQ(Alpha(after), 1) << "the new clips have no fade";
    EXPECT_EQ(clips->save(AnimatorOf(after)), sinking);
}

}  // namespace
