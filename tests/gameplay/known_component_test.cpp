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

// Copies of objects copy their components through the registry.
void RegisterPart() {
    engine::TypeBuilder<Part>(engine::Registry::Global(), "KnownComponentTestPart");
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
