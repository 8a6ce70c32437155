// Objects in their hierarchy: deferred destroys, re-parenting, sibling order, lookups, safe
// references and objects kept across scene loads.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/scene_manager.hpp"
#include "recorder.hpp"

namespace {

using core_test::CoreTest;
using core_test::Recorder;
using core_test::Trace;
using engine::GameObject;
using engine::ObjectRef;
using engine::Ref;
using engine::Vec3;

using Hierarchy = CoreTest;

// Positions and scales that were divided by a parent's scale and multiplied back carry float
// rounding, so they are compared per axis within 1e-5 instead of with ==. The axes are checked
// without stopping, so one failure still shows the other two, and `what` names the table case.
void ExpectNear(const Vec3& actual, const Vec3& expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}

// Follows the sibling links from the first child until they run out, without using child(i) or
// childCount(), so a test can hold the links against the indexed lookups. A parent without
// children gives an empty list.
std::vector<std::string> ChildNames(const GameObject& parent) {
    std::vector<std::string> names;
    for (auto* c = parent.firstChild(); c; c = c->nextSibling())
        names.push_back(c->name());
    return names;
}

TEST_F(Hierarchy, DestroyTakesEffectAtTheEndOfTheFrame) {
    auto* holder = Make("Holder");
    auto* a = Make("A", holder);
    auto* b = Make("B", holder);
    auto* c = Make("C", holder);
    // B needs a recorder so that its OnDestroy leaves "Destroy B" in the trace. Holder, A and C
    // have none and write nothing.
    b->AddComponent<Recorder>();

    // Four separate ways to ask about the same children, taken at one moment. The defaulted
    // comparison checks them together, so a destroy that updated one view but not another would
    // show.
    struct Seen {
        int count;
        GameObject* second;
        GameObject* found;
        int placeOfC;
        bool operator==(const Seen&) const = default;
    };
    // Dereferences only the holder and C, which outlive the test's destroy. B is reached through
    // lookups and compared as a pointer, so this can run after B is gone.
    auto look = [&] {
        return Seen{holder->childCount(), holder->child(1), world.Find("Holder/B"),
                    c->siblingIndex()};
    };
    std::vector<Seen> seen;
    auto* popper = Make("Popper")->AddComponent<Recorder>();
    popper->onUpdate = [&](Recorder&) {
        // The second frame updates this recorder too. By then `seen` is filled, so the early
        // return keeps it from passing the already destroyed B to Destroy again.
        if (!seen.empty()) return;
        world.Destroy(b);
        seen.push_back(look());
    };
    // The render callback gives a second look in the same frame, after the update that asked for
    // the destroy. The size check below expects one entry from the update and one from here.
    world.onRender = [&] { seen.push_back(look()); };

    Frames(1);
    // B still counts: three children, B in slot 1, B found by its path, and C in slot 2.
    const Seen before{3, b, b, 2};
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], before) << "right after the destroy call";
    EXPECT_EQ(seen[1], before) << "later in the same frame";
    // back() on an empty vector is undefined, so the test stops here if nothing was traced.
    ASSERT_FALSE(Trace().empty());
    EXPECT_EQ(Trace().back(), "Destroy B") << "the destroy hook comes after the frame's late step";

    Frames(1);
    // Against {3, b, b, 2} from before: the count drops to 2, slot 1 now holds C, the path finds
    // nothing, and C's own index goes from 2 to 1.
    EXPECT_EQ(look(), (Seen{2, c, nullptr, 1})) << "C moved up one place";
    EXPECT_EQ(holder->child(0), a);
    EXPECT_EQ(ChildNames(*holder), (std::vector<std::string>{"A", "C"}));
}

// Moves a child under a scaled parent, out again, and in once more without keeping its place. For
// the doubled parent at (4, 0, 0), a child at world (5, 3, 0) needs local position (0.5, 1.5, 0)
// and local scale (0.5, 0.5, 1) to stay where it was.
TEST_F(Hierarchy, SetParentKeepsTheWorldPlace) {
    struct Case {
        const char* what;
        Vec3 grandPosition, grandScale;
        // The parent's values are local to the grandparent. With two scaled levels, (1, -1, 0)
        // under a grandparent at (8, 8, 0) scaled by 2 puts the parent at world (10, 6, 0), with a
        // combined scale of (1, 8, 1).
        Vec3 parentLocal, parentScale;
        Vec3 childWorld, childScale;
    };
    const Case cases[] = {
        {"plain parents", {0, 0, 0}, {1, 1, 1}, {3, -2, 0}, {1, 1, 1}, {1, 1, 0}, {1, 1, 1}},
        {"a doubled parent", {0, 0, 0}, {1, 1, 1}, {4, 0, 0}, {2, 2, 1}, {5, 3, 0}, {1, 1, 1}},
        {"uneven scales", {0, 0, 0}, {1, 1, 1}, {-1, 2, 0}, {4, 0.5f, 1}, {1, 1, 2}, {2, 2, 1}},
        {"two scaled levels", {8, 8, 0}, {2, 2, 1}, {1, -1, 0}, {0.5f, 4, 1}, {0, 0, 0}, {1, 1, 1}},
        {"a mirrored parent", {0, 0, 0}, {1, 1, 1}, {2, 0, 0}, {-1, 1, 1}, {3, 1, 0}, {1, 1, 1}},
    };
    for (const auto& c : cases) {
        engine::World w;
        auto* grand = w.CreateObject("Grand");
        grand->setLocalPosition(c.grandPosition);
        grand->setLocalScale(c.grandScale);
        auto* parent = w.CreateObject("Parent", grand);
        parent->setLocalPosition(c.parentLocal);
        parent->setLocalScale(c.parentScale);
        // Created without a parent, so the local values set next are also its world values. The
        // checks at the root further down rely on the same equality.
        auto* child = w.CreateObject("Child");
        child->setLocalPosition(c.childWorld);
        child->setLocalScale(c.childScale);

        // The second argument is left at its default, which keeps the world place. The child's
        // local values must therefore change: the mirrored parent at (2, 0, 0) turns world x 3
        // into local x -1, and scale x 1 into -1.
        child->SetParent(parent);
        EXPECT_EQ(child->parent(), parent) << c.what;
        ExpectNear(child->position(), c.childWorld, std::string(c.what) + ": position under it");
        ExpectNear(child->lossyScale(), c.childScale, std::string(c.what) + ": scale under it");

        // Leaving the parent must undo the conversion. At the root, the local values have to read
        // as the original world ones again, with no trace of the parent's scale.
        child->SetParent(nullptr);
        EXPECT_EQ(child->parent(), nullptr) << c.what;
        ExpectNear(child->localPosition(), c.childWorld, std::string(c.what) + ": back at root");
        ExpectNear(child->localScale(), c.childScale, std::string(c.what) + ": scale at root");

        // Without keeping the world place, the local values carry over unchanged.
        child->SetParent(parent, false);
        // The child is back at the root with its starting values, so these are the numbers carried
        // over. Under the doubled parent, local (5, 3, 0) now lies at world (14, 6, 0).
        ExpectNear(child->localPosition(), c.childWorld, std::string(c.what) + ": local kept");
        ExpectNear(child->position(), parent->TransformPoint(c.childWorld),
                   std::string(c.what) + ": placed by the parent");
    }
}

// Whoever walked a holder's children can skip walking them again while its count stands: every
// change to the children as a list, or to a child's place, must move it, even one that puts
// things back as they were.
TEST_F(Hierarchy, AHoldersChangeCountMovesWithEveryChangeToItsChildrenOrTheirPlaces) {
    struct Case {
        const char* what;
        std::function<void(engine::World&, GameObject& holder, GameObject& other)> change;
        // Whether the change count of the first and of the second holder is expected to differ
        // afterwards. The false entries matter as much: a count that moved for unrelated changes
        // would make callers walk the children again for nothing.
        bool holderMoves, otherMoves;
    };
    auto nth = [](GameObject& holder, int i) { return holder.child(i); };
    const Case cases[] = {
        {"a child moved to where it stands",
         [&](auto&, GameObject& h, GameObject&) {
             // Writes back the value just read, (1, 2, 0). The count is expected to move even so,
             // which means the setter may not skip the count when the value is equal.
             nth(h, 1)->setLocalPosition(nth(h, 1)->localPosition());
         },
         true, false},
        {"a child placed in world terms",
         [&](auto&, GameObject& h, GameObject&) {
             // Goes through the world position setter instead of the local one; both ways of
             // placing a child must reach the holder's count.
             nth(h, 0)->setPosition({4, 5, 0});
         },
         true, false},
        {"a child handed to another holder",
         [&](auto&, GameObject& h, GameObject& o) { nth(h, 2)->SetParent(&o, true); }, true, true},
        {"a child handed over and back",
         [&](auto&, GameObject& h, GameObject& o) {
             // The pointer is taken once, because after the first move the holder has two children
             // left and index 2 would no longer lead to this child.
             auto* c = nth(h, 2);
             c->SetParent(&o, false);
             c->SetParent(&h, false);
         },
         true, true},
        {"a child sent to the front",
         [&](auto&, GameObject& h, GameObject&) { nth(h, 2)->SetAsFirstSibling(); }, true, false},
        {"a child sent to the back",
         [&](auto&, GameObject& h, GameObject&) { nth(h, 0)->SetAsLastSibling(); }, true, false},
        {"a new child",
         [&](engine::World& w, GameObject& h, GameObject&) { w.CreateObject("New", &h); }, true,
         false},
        {"a copy of a child",
         [&](engine::World& w, GameObject& h, GameObject&) { w.Instantiate(*nth(h, 0), &h); }, true,
         false},
        {"a child destroyed, at the frame's end",
         [&](engine::World& w, GameObject& h, GameObject&) {
             // Destroy alone leaves the child in the list until the frame ends, so the frame has
             // to run before the counts are compared.
             w.Destroy(nth(h, 1));
             w.RunFrame(kStep);
         },
         true, false},
        {"a child's own child moved",
         [&](auto&, GameObject& h, GameObject&) {
             // The grandchild is a child of A, not of the holder, so its move must not reach the
             // holder's count. The setup puts "Part" under A so that firstChild() has something to
             // return here.
             nth(h, 0)->firstChild()->setLocalPosition({1, 1, 1});
         },
         false, false},
        {"a child switched off and scaled",
         [&](auto&, GameObject& h, GameObject&) {
             // Neither the active flag nor the scale is part of the list or of a child's position,
             // so the count stands. Code that depends on either cannot rely on this count.
             nth(h, 1)->SetActive(false);
             nth(h, 1)->setLocalScale({2, 2, 2});
         },
         false, false},
        {"a child handed to the holder it is under",
         [&](auto&, GameObject& h, GameObject&) { nth(h, 1)->SetParent(&h, true); }, false, false},
    };
    for (const auto& c : cases) {
        // A world of its own for each case, so that one change cannot disturb the child order or
        // the counts the next case starts from.
        engine::World w;
        auto* holder = w.CreateObject("Holder");
        auto* other = w.CreateObject("Other");
        for (const char* name : {"A", "B", "C"})
            w.CreateObject(name, holder)->setLocalPosition({1, 2, 0});
        w.CreateObject("Part", holder->firstChild());
        // Read after the setup is complete, since adding and placing A, B and C moves the holder's
        // count as well.
        const auto holderBefore = holder->childChanges();
        const auto otherBefore = other->childChanges();
        c.change(w, *holder, *other);
        // Compares only whether the count differs, not by how much: handing a child over and back
        // touches the holder twice, and the size of the step is left open.
        EXPECT_EQ(holder->childChanges() != holderBefore, c.holderMoves) << c.what;
        EXPECT_EQ(other->childChanges() != otherBefore, c.otherMoves) << c.what;
    }
    // A copy placed in the world joins the scene's roots there.
    auto* original = Make("Original");
    // Read after the original was made, because that object joins the roots too and would
    // otherwise account for the difference by itself.
    const auto before = world.sceneRoot().childChanges();
    world.Instantiate(*original, Vec3{3, 3, 0});
    EXPECT_NE(world.sceneRoot().childChanges(), before);
}

TEST_F(Hierarchy, SetAsFirstSiblingMovesAnObjectToTheFront) {
    auto* holder = Make("Holder");
    std::vector<GameObject*> kids;
    for (const char* name : {"A", "B", "C"})
        kids.push_back(Make(name, holder));
    auto* a = kids[0];
    auto* b = kids[1];
    auto* c = kids[2];

    // The steps run one after another on the same three objects, so each expected order builds on
    // the one before. From C, A, B, moving B to the front gives B, C, A; the third step repeats
    // that move and must change nothing.
    struct Step {
        std::function<void()> move;
        std::vector<std::string> order;
    };
    const Step steps[] = {
        {[&] { c->SetAsFirstSibling(); }, {"C", "A", "B"}},
        {[&] { b->SetAsFirstSibling(); }, {"B", "C", "A"}},
        {[&] { b->SetAsFirstSibling(); }, {"B", "C", "A"}},
        {[&] { a->SetAsFirstSibling(); }, {"A", "B", "C"}},
        {[&] { a->SetAsLastSibling(); }, {"B", "C", "A"}},
    };
    for (const auto& step : steps) {
        step.move();
        // The order is checked through the sibling links here, and through child(i) and
        // siblingIndex() in the loop below, so the three cannot drift apart unnoticed.
        EXPECT_EQ(ChildNames(*holder), step.order);
        // Stops the test on a wrong count, since the loop below dereferences child(0) to child(2).
        ASSERT_EQ(holder->childCount(), 3);
        for (int i = 0; i < 3; ++i) {
            auto* child = holder->child(i);
            EXPECT_EQ(child->name(), step.order[static_cast<std::size_t>(i)]);
            EXPECT_EQ(child->siblingIndex(), i) << child->name();
        }
    }

    // Roots take the same order: a new balloon goes behind every other one.
    auto* back = Make("Back");
    // Made after Holder, so it has to pass an existing root to reach index 0.
    back->SetAsFirstSibling();
    ASSERT_FALSE(world.Roots().empty());
    EXPECT_EQ(world.Roots().front(), back);
    EXPECT_EQ(back->siblingIndex(), 0);
}

// Find skips whatever is inactive, by its own flag or through a parent, and lets a path begin at
// any depth. FindByPath, tested further down, differs on both points.
TEST_F(Hierarchy, FindSeesActiveObjectsOnly) {
    auto* root = Make("Root");
    auto* panel = Make("Panel", root);
    auto* button = Make("Button", panel);
    auto* hidden = Make("Hidden", root);
    Make("Inner", hidden);
    // Placed under Hidden, which comes before the second Twin in the tree once both branches are
    // built; a search that stopped at the first name match would return this one or nothing.
    Make("Twin", hidden);
    auto* twin = Make("Twin", panel);
    // Inner and the first Twin keep their own active flags. They drop out of the search only
    // because their parent is off.
    hidden->SetActive(false);
    auto* off = Make("Off");
    Make("Child", off);
    off->SetActive(false);
    auto* kept = Make("Kept");
    auto* badge = Make("Badge", kept);
    // Kept objects stay searchable by name and by path, which the two Badge cases check.
    world.DontDestroyOnLoad(kept);
    Make("Proto", &world.templateRoot());

    struct Case {
        const char* path;
        GameObject* expected;
    };
    const Case cases[] = {
        {"Root", root},         {"Root/Panel/Button", button},
        {"Button", button},     {"Twin", twin},  // the inactive twin comes first in the hierarchy
        {"Hidden", nullptr},    {"Root/Hidden", nullptr},
        {"Inner", nullptr},     {"Root/Hidden/Inner", nullptr},
        {"Off", nullptr},       {"Child", nullptr},
        {"Off/Child", nullptr}, {"Badge", badge},
        {"Kept/Badge", badge},  {"Panel/Button", button},  // a path may start below a root
        {"Proto", nullptr},                                // templates are never found
        {"Nowhere", nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(world.Find(c.path), c.expected) << c.path;

    // The same path gave nothing in the table above, so the search must read the active state at
    // the time of the call.
    hidden->SetActive(true);
    EXPECT_NE(world.Find("Root/Hidden/Inner"), nullptr) << "found again once active";
}

// FindWithTag returns the first match in tree order: scene objects with parents before their
// children, then the kept objects. The test removes the leading candidate step by step, so the
// next one in order has to come up.
TEST_F(Hierarchy, TheMainCameraIsTheFirstActiveObjectSoTaggedInHierarchyOrder) {
    constexpr const char* kTag = "MainCamera";
    auto* stage = Make("Stage");
    auto* rig = Make("Rig", stage);
    auto* deep = Make("Deep", rig);
    auto* later = Make("Later", stage);
    auto* kept = Make("Kept");
    world.DontDestroyOnLoad(kept);
    auto* proto = Make("Proto", &world.templateRoot());
    for (auto* o : {kept, later, deep, proto})  // tagged out of hierarchy order
        o->setTag(kTag);
    EXPECT_EQ(world.FindWithTag(kTag), deep) << "the scene's objects before the kept ones";

    // Switches off Rig, not Deep. Deep keeps its tag and its own flag, yet must be passed over,
    // which leaves Later.
    rig->SetActive(false);
    EXPECT_EQ(world.FindWithTag(kTag), later) << "an object under an inactive one is skipped";
    rig->SetActive(true);
    deep->setTag("Untagged");
    EXPECT_EQ(world.FindWithTag(kTag), later);
    // Rig stands above Deep and before Later, so tagging it last still puts it in front of Later.
    rig->setTag(kTag);
    EXPECT_EQ(world.FindWithTag(kTag), rig);

    auto* copy = world.Instantiate(*proto);  // a copy keeps the tag, after the scene's objects
    // Deep goes along with Rig, being its child. With Later gone as well, no tagged object is left
    // under Stage, and the copy, a root of the scene, is next.
    world.Destroy(rig);
    world.Destroy(later);
    Frames(1);
    EXPECT_EQ(world.FindWithTag(kTag), copy) << "destroyed objects are gone; the copy is first";
    world.Destroy(copy);
    Frames(1);
    EXPECT_EQ(world.FindWithTag(kTag), kept);
    // The template still carries the tag and is now the one candidate left that was not switched
    // off or destroyed, so an empty result shows that templates are left out of the search.
    kept->SetActive(false);
    EXPECT_EQ(world.FindWithTag(kTag), nullptr) << "templates are never found";
}

// Unlike Find, this lookup starts at a root, accepts inactive objects and does not go back to try
// a second sibling of the same name.
TEST_F(Hierarchy, FindByPathWalksFromTheRootsFirstMatchAtEachStepInactiveIncluded) {
    auto* root = Make("Root");
    auto* panel = Make("Panel", root);
    auto* hidden = Make("Hidden", panel);
    auto* inner = Make("Inner", hidden);
    hidden->SetActive(false);
    // Two siblings of one name: only the first is walked, though the second has the child.
    Make("Twin", root);
    auto* second = Make("Twin", root);
    Make("Only", second);
    auto* kept = Make("Kept");
    world.DontDestroyOnLoad(kept);
    auto* badge = Make("Badge", kept);
    Make("Proto", &world.templateRoot());

    // A path that begins with "#" names an object by its id. Inner sits under an inactive parent,
    // so this also shows that the id lookup ignores the active state.
    const std::string id = "#" + std::to_string(inner->id());
    // The last entries are malformed or empty paths. "#12x" must not be read as id 12, and "Root/"
    // asks for a child with an empty name instead of falling back to Root.
    const struct {
        std::string path;
        GameObject* expected;
    } cases[] = {
        {"Root", root},
        {"Root/Panel/Hidden/Inner", inner},  // inactive objects are found
        {"Panel", nullptr},                  // a path starts at a root
        {"Root/Twin/Only", nullptr},         // the first Twin has no Only
        {"Kept/Badge", badge},
        {"Proto", nullptr},  // templates are never found
        {id, inner},
        {"#0", nullptr},
        {"#12x", nullptr},
        {"Root/", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(world.FindByPath(c.path), c.expected) << c.path;
}

// References keep reading the object until the frame ends, then read empty, and stay empty when
// new objects are made. Raw pointers give no such sign, so after the frame the test only compares
// them unless the object is known to live.
TEST_F(Hierarchy, RefsReadEmptyOnceTheDestroyTakesEffect) {
    struct Case {
        const char* what;
        std::function<void(engine::World&, GameObject& parent, GameObject& object,
                           Recorder& component)>
            destroy;
        // False when just the component is destroyed: its reference goes empty while the object's
        // reference must still work.
        bool objectGoes;
    };
    const Case cases[] = {
        {"the object", [](auto& w, auto&, auto& o, auto&) { w.Destroy(&o); }, true},
        {"its parent", [](auto& w, auto& p, auto&, auto&) { w.Destroy(&p); }, true},
        {"the component", [](auto& w, auto&, auto&, auto& c) { w.Destroy(&c); }, false},
    };
    for (const auto& c : cases) {
        engine::World w;
        auto* parent = w.CreateObject("Parent");
        auto* object = w.CreateObject("Object", parent);
        auto* component = object->AddComponent<Recorder>();
        // Its reference must survive the three kinds of destroy, which rules out references that
        // simply all go empty at the frame's end.
        auto* bystander = w.CreateObject("Bystander");
        const ObjectRef objectRef = object;
        const Ref<Recorder> componentRef = component;
        const ObjectRef bystanderRef = bystander;

        c.destroy(w, *parent, *object, *component);
        EXPECT_EQ(objectRef.get(), object) << c.what << ": still there until the frame ends";
        EXPECT_EQ(componentRef.get(), component) << c.what;

        w.RunFrame(kStep);
        EXPECT_EQ(objectRef.empty(), c.objectGoes) << c.what;
        EXPECT_EQ(componentRef.get(), nullptr) << c.what;
        EXPECT_FALSE(componentRef) << c.what;
        EXPECT_EQ(bystanderRef.get(), bystander) << c.what;
        // The raw pointer may be followed only in the case where the object itself stays; in the
        // other two it points to a destroyed object.
        if (!c.objectGoes) {
            EXPECT_EQ(object->GetComponent<Recorder>(), nullptr) << c.what;
        }

        // New objects reuse the freed places; the old references must not reach them.
        for (int i = 0; i < 4; ++i)
            w.CreateObject("Newcomer")->AddComponent<Recorder>();
        EXPECT_EQ(objectRef.empty(), c.objectGoes) << c.what << ": after reuse";
        EXPECT_EQ(componentRef.get(), nullptr) << c.what << ": after reuse";
    }
}

TEST_F(Hierarchy, KeptObjectsSurviveASceneLoadAndSceneObjectsDoNot) {
    // The list has one entry, so the name "Empty" and index 0, used for the second load below,
    // lead to the same scene.
    world.scenes().SetBuildList(
        {{"Empty", std::filesystem::path(PUFTERIN_TEST_DATA_DIR) / "fixtures" / "empty.json"}});
    auto* keeper = Make("Keeper");
    auto* badge = Make("Badge", keeper);
    keeper->AddComponent<Recorder>();
    world.DontDestroyOnLoad(badge);  // keeps the whole tree it belongs to
    auto* scenery = Make("Scenery");
    scenery->AddComponent<Recorder>();
    // Taken before the load, because the test needs to ask about Scenery after it is destroyed and
    // the raw pointer cannot be followed then.
    const ObjectRef keeperRef = keeper, badgeRef = badge, sceneryRef = scenery;

    world.scenes().LoadScene("Empty");
    EXPECT_EQ(sceneryRef.get(), scenery) << "the load waits for the end of the frame";
    Frames(1);
    EXPECT_EQ(keeperRef.get(), keeper);
    EXPECT_EQ(badgeRef.get(), badge);
    EXPECT_EQ(world.Find("Keeper/Badge"), badge);
    EXPECT_TRUE(sceneryRef.empty());
    EXPECT_EQ(world.Find("Scenery"), nullptr);

    // Drops the lines of the frame that did the load, so the next frame can be compared whole.
    Trace().clear();
    auto* newcomer = Make("Newcomer");
    const ObjectRef newcomerRef = newcomer;
    Frames(1);
    // Newcomer has no recorder, so these two lines are the complete trace. A second "Awake Keeper"
    // or "Start Keeper" would mean the load had treated the kept object as new.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"Update Keeper", "Late Keeper"}))
        << "the kept component goes on as before";

    world.scenes().LoadScene(0);
    Frames(1);
    EXPECT_TRUE(newcomerRef.empty()) << "objects made after a load belong to the new scene";
    EXPECT_EQ(keeperRef.get(), keeper);
}

// A chain of objects, each the child of the one before, far deeper than any scene file nests: a
// script or a game that keeps parenting objects to each other gets one. Copying, switching,
// searching, destroying and tearing it down walk it without running out of stack.
TEST_F(Hierarchy, AChainTensOfThousandsDeepIsCopiedSwitchedSearchedAndFreed) {
    constexpr int kDepth = 50000;
    // The world may hold objects of its own, so the counts below are measured from this start
    // instead of from zero.
    const std::size_t alone = world.objectCount();
    auto* top = Make("Top");
    auto* bottom = top;
    // Top and Bottom count towards the depth. Starting at 2 makes 49,998 links between them,
    // 50,000 objects in all.
    for (int i = 2; i < kDepth; ++i)
        bottom = Make("Link", bottom);
    bottom = Make("Bottom", bottom);
    // Recorders sit at the two ends only, which keeps the trace to a few lines and forces a search
    // from the top to reach the bottom.
    top->AddComponent<Recorder>();
    auto* mark = bottom->AddComponent<Recorder>();
    Frames(1);
    ASSERT_EQ(world.objectCount(), alone + kDepth);
    // The search starts under the top, whose own recorder would answer first.
    auto markUnder = [](GameObject& o) {
        return o.firstChild()->GetComponentInChildren<Recorder>();
    };
    EXPECT_EQ(markUnder(*top), mark);

    Trace().clear();
    auto* copy = world.Instantiate(*top);
    EXPECT_EQ(world.objectCount(), alone + 2 * kDepth);
    // Parents wake before their children, and the links in between write nothing, so two lines
    // stand for the whole copy.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"Awake Top", "Awake Bottom"}));
    auto* copiedMark = markUnder(*copy);
    ASSERT_NE(copiedMark, nullptr) << "found at the copy's bottom";
    EXPECT_NE(copiedMark, mark);
    EXPECT_EQ(copiedMark->gameObject().name(), "Bottom");

    // Only the top's flag is changed. The bottom must read as inactive through 49,999 levels, and
    // as active again once the top is switched back.
    top->SetActive(false);
    EXPECT_FALSE(bottom->activeInHierarchy());
    EXPECT_EQ(markUnder(*top), nullptr) << "switched off";
    top->SetActive(true);
    EXPECT_TRUE(bottom->activeInHierarchy());
    EXPECT_EQ(markUnder(*top), mark);

    Trace().clear();
    world.Destroy(top);
    Frames(1);
    std::vector<std::string> destroyed;
    for (const auto& line : Trace()) {
        // The frame also traces update steps, and start steps for the copy, so the destroy lines
        // are picked out before comparing.
        if (line.starts_with("Destroy")) destroyed.push_back(line);
    }
    EXPECT_EQ(destroyed, (std::vector<std::string>{"Destroy Bottom", "Destroy Top"}))
        << "children go before their parent";
    EXPECT_EQ(world.objectCount(), alone + kDepth) << "the copy stays, freed with the world";
}

}  // namespace
