// A component remembered for its object: whatever happens to the object and its components, the
// answer is the one a fresh look at the object's list gives.
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/world.hpp"
#include "engine/data/registry.hpp"
#include "gameplay/known_component.hpp"

namespace {

using engine::GameObject;

struct Part : engine::Component {};
struct Other : engine::Component {};

// Copies of objects copy their components through the registry.
void RegisterPart() {
    engine::TypeBuilder<Part>(engine::Registry::Global(), "KnownComponentTestPart");
    engine::TypeBuilder<Other>(engine::Registry::Global(), "KnownComponentTestOther");
}

constexpr double kStep = 1.0 / 60;

TEST(KnownComponent, AnswersWhatTheObjectsListSaysAfterEveryChange) {
    RegisterPart();
    struct Case {
        const char* change;
        // Changes the world after `known` has been asked about `object`; returns the object to
        // ask about next.
        std::function<GameObject*(engine::World&, GameObject& object, Part* first)> apply;
        bool none;  // the list then has no live Part
    };
    const Case cases[] = {
        {"nothing", [](engine::World&, GameObject& o, Part*) { return &o; }, false},
        {"the remembered one destroyed, another after it",
         [](engine::World& w, GameObject& o, Part* first) {
             o.AddComponent<Part>();
             w.Destroy(first);
             w.RunFrame(kStep);
             return &o;
         },
         false},
        {"the remembered one destroyed, none left",
         [](engine::World& w, GameObject& o, Part* first) {
             w.Destroy(first);
             w.RunFrame(kStep);
             return &o;
         },
         true},
        {"the object freed and another made with one",
         [](engine::World& w, GameObject& o, Part*) {
             w.Destroy(&o);
             w.RunFrame(kStep);
             w.RunFrame(kStep);
             auto* again = w.CreateObject("again");
             again->AddComponent<Part>();
             return again;
         },
         false},
        {"a copy of the object",
         [](engine::World& w, GameObject& o, Part*) { return w.Instantiate(o); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        engine::World world;
        auto* object = world.CreateObject("part");
        auto* first = object->AddComponent<Part>();
        game::KnownComponent<Part> known;
        ASSERT_EQ(known.Of(object), first);
        auto* asked = c.apply(world, *object, first);
        // The holder of `known` may itself be a copy, carrying what the original remembered.
        auto copied = known;
        for (auto* k : {&known, &copied}) {
            auto* answer = k->Of(asked);
            EXPECT_EQ(answer, asked->GetComponent<Part>());
            EXPECT_EQ(answer == nullptr, c.none);
            if (answer) {
                EXPECT_EQ(&answer->gameObject(), asked);
            }
        }
    }
}

// "None" is remembered with the length of the object's list: whatever joins the list afterwards,
// and whatever takes the object's place, is looked at again.
TEST(KnownComponent, NoneHoldsOnlyWhileTheListStaysAsItWasLookedAt) {
    RegisterPart();
    struct Case {
        const char* change;
        std::function<GameObject*(engine::World&, GameObject& object)> apply;
        bool none;
    };
    const Case cases[] = {
        {"nothing", [](engine::World&, GameObject& o) { return &o; }, true},
        {"a component of another kind added",
         [](engine::World&, GameObject& o) {
             o.AddComponent<Other>();
             return &o;
         },
         true},
        {"one added, destroyed and left in the list",
         [](engine::World& w, GameObject& o) {
             w.Destroy(o.AddComponent<Part>());
             w.RunFrame(kStep);
             return &o;
         },
         true},
        {"one added after another kind",
         [](engine::World&, GameObject& o) {
             o.AddComponent<Other>();
             o.AddComponent<Part>();
             return &o;
         },
         false},
        {"the object freed and another made with one as long a list",
         [](engine::World& w, GameObject& o) {
             w.Destroy(&o);
             w.RunFrame(kStep);
             w.RunFrame(kStep);
             auto* again = w.CreateObject("again");
             again->AddComponent<Part>();
             return again;
         },
         false},
        {"a copy of the object given one",
         [](engine::World& w, GameObject& o) {
             auto* copy = w.Instantiate(o);
             copy->AddComponent<Part>();
             return copy;
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        engine::World world;
        auto* object = world.CreateObject("bare");
        // Seen once with nothing and once with a component of another kind, as a toy without its
        // own animation is at every fall.
        object->AddComponent<Other>();
        game::KnownComponent<Part> known;
        ASSERT_EQ(known.Of(object), nullptr);
        ASSERT_EQ(known.Of(object), nullptr);
        auto* asked = c.apply(world, *object);
        auto copied = known;
        for (auto* k : {&known, &copied}) {
            auto* answer = k->Of(asked);
            EXPECT_EQ(answer, asked->GetComponent<Part>());
            EXPECT_EQ(answer == nullptr, c.none);
            // And again, now that the answer is remembered.
            EXPECT_EQ(k->Of(asked), answer);
        }
    }
}

TEST(KnownComponent, NoneIsAskedAgainSoAComponentAddedLaterIsFound) {
    engine::World world;
    auto* object = world.CreateObject("bare");
    game::KnownComponent<Part> known;
    EXPECT_EQ(known.Of(object), nullptr);
    EXPECT_EQ(known.Of(nullptr), nullptr);
    auto* added = object->AddComponent<Part>();
    EXPECT_EQ(known.Of(object), added);
}

}  // namespace
