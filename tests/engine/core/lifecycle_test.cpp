// The lifecycle the game's components rely on: creation steps, start, per-frame and late steps,
// inactive objects, and copies of templates.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "recorder.hpp"

namespace {

using core_test::CoreTest;
using core_test::Linker;
using core_test::Recorder;
using core_test::Trace;
using engine::GameObject;
using engine::Vec3;

using Lifecycle = CoreTest;

using Lines = std::vector<std::string>;

// Start and Update are separate passes: the waiting components start first, then the updates run.
// A component added during the updates has missed both passes and joins with the next frame.
TEST_F(Lifecycle, StartComesBeforeTheFirstUpdateAndLateComersStartNextFrame) {
    Make("A")->AddComponent<Recorder>()->onUpdate = [this](Recorder&) {
        // The frame count is still 0 during the first frame, so C is made once and not again in
        // the second frame.
        if (world.time().frameCount() != 0) return;
        // Made during the frame, and placed in front of everything: it still starts in the next
        // frame and updates after the components made before it.
        auto* c = Make("C");
        c->SetAsFirstSibling();
        c->AddComponent<Recorder>();
    };
    Make("B")->AddComponent<Recorder>();
    EXPECT_EQ(Trace(), (Lines{"Awake A", "Awake B"}));

    Trace().clear();
    Frames(1);
    // "Awake C" falls between the updates of A and B because AddComponent wakes the component on
    // the spot, inside A's update. C has no start, update or late line in this frame.
    EXPECT_EQ(Trace(),
              (Lines{"Start A", "Start B", "Update A", "Awake C", "Update B", "Late A", "Late B"}));
    Trace().clear();
    Frames(1);
    EXPECT_EQ(Trace(),
              (Lines{"Start C", "Update A", "Update B", "Update C", "Late A", "Late B", "Late C"}));
}

TEST_F(Lifecycle, UpdatesRunInCreationOrder) {
    // Hierarchy and names disagree with the order the components were made in.
    auto* parent = Make("Parent");
    auto* child = Make("Child", parent);
    auto* other = Make("Other");
    other->SetAsFirstSibling();
    // Adding the recorders as Child, Other, Parent matches neither the tree, which reads Other,
    // Parent, Child, nor the alphabet for the last two steps of that walk, so the result can only
    // come from creation order.
    child->AddComponent<Recorder>();
    other->AddComponent<Recorder>();
    parent->AddComponent<Recorder>();
    Frames(1);
    Lines updates;
    std::copy_if(Trace().begin(), Trace().end(), std::back_inserter(updates),
                 [](const std::string& line) { return line.starts_with("Update"); });
    EXPECT_EQ(updates, (Lines{"Update Child", "Update Other", "Update Parent"}));
}

TEST_F(Lifecycle, UpdatesKeepCreationOrderWhileComponentsComeAndGo) {
    // Seeded frames that remove objects and single components and make new ones, many more than
    // the per-frame lists take before closing up: each frame the steps reach exactly the
    // components alive at its start (those sent away between frames go at its end), in the order
    // they were made.
    std::mt19937 rng(5);
    // The test's own record of what should still run. The name is kept as a copy, since the object
    // may be gone when it is needed; a leading "-" marks an entry sent away after the last frame.
    struct Made {
        GameObject* object;
        Recorder* recorder;
        std::string name;
    };
    std::vector<Made> alive;  // in creation order
    int made = 0;
    auto make = [&] {
        const std::string name = "R" + std::to_string(made++);
        auto* object = Make(name);
        alive.push_back({object, object->AddComponent<Recorder>(), name});
    };
    for (int i = 0; i < 60; ++i)
        make();
    // The checks look at the frame just run; the removals and additions further down prepare the
    // next one.
    for (int frame = 0; frame < 40; ++frame) {
        Trace().clear();
        Frames(1);
        Lines updates, expected;
        std::copy_if(Trace().begin(), Trace().end(), std::back_inserter(updates),
                     [](const std::string& line) { return line.starts_with("Update"); });
        for (const auto& m : alive)
            expected.push_back("Update " + m.name.substr(m.name.starts_with("-") ? 1 : 0));
        // Stops at the first wrong frame, and `frame` tells which one. Later frames build on the
        // same state and would add nothing but noise.
        ASSERT_EQ(updates, expected) << "frame " << frame;
        // The marked entries have had their last update in the frame just checked, so they leave
        // the list now. erase_if keeps the order of the rest, which the next comparison needs.
        std::erase_if(alive, [](const Made& m) { return m.name.starts_with("-"); });

        // Zero to eight picks. The standard fixes mt19937's output for a given seed, and plain
        // remainders are used instead of a library distribution, so the same sequence comes up on
        // every platform.
        const int goes = static_cast<int>(rng() % 9);
        for (int k = 0; k < goes && !alive.empty(); ++k) {
            auto& m = alive[rng() % alive.size()];
            // The same entry can be drawn twice. A marked one is passed over, which also keeps a
            // second "-" from being added; the expected line strips just one.
            if (m.name.starts_with("-")) continue;
            if (rng() % 2 == 0) {
                world.Destroy(m.object);
            } else {
                // Removes the recorder alone. The object stays in the world without it and writes
                // no more lines, so the list treats both kinds of removal alike.
                world.Destroy(m.recorder);
            }
            m.name = "-" + m.name;  // updates once more, then goes
        }
        for (int k = static_cast<int>(rng() % 6); k > 0; --k)
            make();
    }
}

TEST_F(Lifecycle, SilencedComponentsSkipTheFrameAndComeBack) {
    struct Case {
        const char* what;
        // Called with false to silence the recorder and with true to bring it back, by way of the
        // object, its parent or the component's own flag.
        std::function<void(GameObject& parent, GameObject& object, Recorder& c, bool on)> set;
    };
    const Case cases[] = {
        {"object deactivated", [](auto&, auto& o, auto&, bool on) { o.SetActive(on); }},
        {"parent deactivated", [](auto& p, auto&, auto&, bool on) { p.SetActive(on); }},
        {"component disabled", [](auto&, auto&, auto& c, bool on) { c.enabled = on; }},
    };
    for (const auto& c : cases) {
        engine::World w;
        // The worlds are separate, but the trace is shared by the whole program, so the lines of
        // the previous case must go first.
        Trace().clear();
        auto* parent = w.CreateObject("Parent");
        auto* object = w.CreateObject("Object", parent);
        auto* recorder = object->AddComponent<Recorder>();
        // Gets the creation and start steps out of the way, so a repeat of either would stand out
        // in the last comparison.
        w.RunFrame(kStep);

        c.set(*parent, *object, *recorder, false);
        Trace().clear();
        for (int i = 0; i < 3; ++i)
            w.RunFrame(kStep);
        EXPECT_EQ(Trace(), Lines{}) << c.what;

        c.set(*parent, *object, *recorder, true);
        w.RunFrame(kStep);
        EXPECT_EQ(Trace(), (Lines{"Update Object", "Late Object"}))
            << c.what << ": no second creation or start step";
    }
}

TEST_F(Lifecycle, AnInactiveObjectAwakesWhenFirstActivated) {
    auto* panel = Make("Panel");
    // Switched off before the recorders are added. That holds back their wake and leaves time to
    // set `onAwake` afterwards.
    panel->SetActive(false);
    auto* label = Make("Label", panel);
    bool labelActiveAtPanelAwake = false;
    panel->AddComponent<Recorder>()->onAwake = [&](Recorder&) {
        // Read from inside the panel's wake, before the label's own: the active state must already
        // have reached the children when the first hook runs.
        labelActiveAtPanelAwake = label->activeInHierarchy();
    };
    label->AddComponent<Recorder>();
    Frames(2);
    EXPECT_EQ(Trace(), Lines{}) << "neither wakes nor starts while inactive";

    panel->SetActive(true);
    EXPECT_EQ(Trace(), (Lines{"Awake Panel", "Awake Label"})) << "at once, in hierarchy order";
    EXPECT_TRUE(labelActiveAtPanelAwake) << "the panel wakes with its whole tree active";
    Trace().clear();
    Frames(1);
    EXPECT_EQ(Trace(), (Lines{"Start Panel", "Start Label", "Update Panel", "Update Label",
                              "Late Panel", "Late Label"}));

    // A second activation must not count as a first one. The next frame shows plain update and
    // late steps, with no new start.
    panel->SetActive(false);
    panel->SetActive(true);
    Trace().clear();
    Frames(1);
    EXPECT_EQ(Trace(), (Lines{"Update Panel", "Update Label", "Late Panel", "Late Label"}));
}

TEST_F(Lifecycle, InstantiateWakesTheWholeCopyWithItsReferencesInsideIt) {
    auto* anchor = Make("Anchor");
    auto* proto = Make("Proto", &world.templateRoot());
    auto* inner = Make("Inner", proto);
    auto* innerRecorder = inner->AddComponent<Recorder>();
    // Linker writes nothing to the trace, so the lines compared in this test come from Inner's
    // recorder. What Linker saw while waking is read from its fields instead.
    auto* linker = proto->AddComponent<Linker>();
    // The first two references point inside the template and must lead into each copy. The third
    // points at a scene object outside it and must stay as it is.
    linker->inner = inner;
    linker->innerRecorder = innerRecorder;
    linker->outer = anchor;
    EXPECT_EQ(Trace(), Lines{}) << "templates never wake";

    auto* copy = world.Instantiate(*proto, Vec3{3, 4, 0});
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Trace(), Lines{"Awake Inner"}) << "the inner object woke before Instantiate returned";
    auto* copyInner = copy->FindChild("Inner");
    ASSERT_NE(copyInner, nullptr);
    ASSERT_NE(copyInner, inner);
    auto* copyLinker = copy->GetComponent<Linker>();
    ASSERT_NE(copyLinker, nullptr);
    EXPECT_TRUE(copyLinker->awoken);
    EXPECT_EQ(copyLinker->innerAtAwake, copyInner) << "references were set before the wake";
    EXPECT_EQ(copyLinker->positionAtAwake, (Vec3{3, 4, 0})) << "placed before the wake";
    EXPECT_EQ(copyLinker->inner.get(), copyInner);
    // The reference to a component is redirected just like the one to an object: it leads to the
    // recorder on the copied Inner, not to the template's.
    EXPECT_EQ(copyLinker->innerRecorder.get(), copyInner->GetComponent<Recorder>());
    EXPECT_EQ(copyLinker->outer.get(), anchor) << "a reference out of the template stays";
    EXPECT_FALSE(linker->awoken);
    EXPECT_EQ(linker->inner.get(), inner) << "the template keeps its own references";

    // A copy under a parent, as a balloon takes its toy.
    Trace().clear();
    auto* second = world.Instantiate(*proto, anchor);
    EXPECT_EQ(second->parent(), anchor);
    EXPECT_EQ(Trace(), Lines{"Awake Inner"});
    EXPECT_EQ(second->GetComponent<Linker>()->inner.get(), second->FindChild("Inner"));

    Trace().clear();
    Frames(1);
    // Both copies contain an object named Inner, hence the doubled lines. A third of any kind
    // would mean the template was running too.
    EXPECT_EQ(Trace(), (Lines{"Start Inner", "Start Inner", "Update Inner", "Update Inner",
                              "Late Inner", "Late Inner"}))
        << "the two copies run, the template does not";
}

TEST_F(Lifecycle, ACopyMadeWhileACopyWakesWakesWholeAndTheFirstFinishesInOrder) {
    auto* spark = Make("Spark", &world.templateRoot());
    spark->AddComponent<Recorder>();
    auto* lamp = Make("Lamp", &world.templateRoot());
    lamp->AddComponent<Recorder>();
    auto* a = Make("A", lamp);
    // The hook is set on the template, which does not wake itself; it runs when the copy of A
    // wakes. A new copy is then made while the wake of the first is still under way.
    a->AddComponent<Recorder>()->onAwake = [this, spark](Recorder&) { world.Instantiate(*spark); };
    Make("A1", a)->AddComponent<Recorder>();
    auto* b = Make("B", lamp);
    b->AddComponent<Recorder>();
    Make("B1", b)->AddComponent<Recorder>();

    world.Instantiate(*lamp);
    // Depth first: A1 wakes right after A and before B. The nested copy must neither be put off to
    // the end nor make the outer wake lose its place, or A1, B and B1 would be missing or out of
    // order.
    EXPECT_EQ(Trace(),
              (Lines{"Awake Lamp", "Awake A", "Awake Spark", "Awake A1", "Awake B", "Awake B1"}))
        << "hierarchy order, the spark woken inside A's creation step";
}

}  // namespace
