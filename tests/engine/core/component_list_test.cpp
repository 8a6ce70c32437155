// Finding a component by type reads only what an object's list keeps beside each component (its
// class and whether it is destroyed): whatever comes and goes, the answer must stay what a cast of
// every live component, in the order they were added, would give.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "recorder.hpp"

namespace {

using core_test::CoreTest;
using core_test::Linker;
using core_test::Recorder;
using engine::Component;
using engine::GameObject;

// Found as itself and as a Recorder.
class LoudRecorder : public Recorder {};
// Known to no registry: added as a ready-made component it has no class number, and every look-up
// asks the language.
class Stray : public Component {};

void RegisterLookupTypes() {
    static const bool registered = [] {
        engine::TypeBuilder<LoudRecorder>(engine::Registry::Global(), "LoudRecorder");
        return true;
    }();
    (void)registered;
}

template <class T>
T* FirstLive(const GameObject& object) {
    for (const auto& c : object.components()) {
        if (c->destroyed()) continue;
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
}

// Every type the cases use, asked of the object; empty when each look-up agrees with the cast.
std::string Disagreements(const GameObject& object) {
    std::string wrong;
    auto check = [&](const char* name, const void* found, const void* expected) {
        if (found != expected) wrong += std::string(" ") + name;
    };
    check("Component", object.GetComponent<Component>(), FirstLive<Component>(object));
    check("Recorder", object.GetComponent<Recorder>(), FirstLive<Recorder>(object));
    check("LoudRecorder", object.GetComponent<LoudRecorder>(), FirstLive<LoudRecorder>(object));
    check("Linker", object.GetComponent<Linker>(), FirstLive<Linker>(object));
    check("Stray", object.GetComponent<Stray>(), FirstLive<Stray>(object));
    return wrong;
}

struct ComponentLookups : CoreTest {
    ComponentLookups() { RegisterLookupTypes(); }
};

TEST_F(ComponentLookups, FindWhatACastOfEveryLiveComponentFinds) {
    // Each step of a script: "+R", "+D" (a LoudRecorder), "+L", "+S" (a Stray, ready-made) add a
    // component; "-n" sends the object's n-th component away (it is still found until the frame
    // ends); "f" runs a frame; "c" goes on with a copy of the object (the original is destroyed),
    // "p" with a copy made under a new holder while the original stays in place.
    struct Case {
        const char* what;
        std::vector<std::string> steps;
        int componentsAtEnd;
    };
    const Case cases[] = {
        {"a base found through its derived class first", {"+L", "+D", "+R"}, 3},
        {"the first of a type goes, the next one is found",
         {"+R", "+D", "+R", "-0", "f", "-1", "f"},
         3},
        {"found until the end of the frame that sends it away", {"+D", "-0", "+R", "f"}, 2},
        {"every component gone", {"+R", "+L", "-1", "-0", "f"}, 2},
        {"a copy leaves out what its original lost",
         {"+R", "+L", "+D", "-0", "f", "c", "-0", "f"},
         2},
        {"a copy of a copy, then more added", {"+D", "+L", "c", "c", "+R", "-0", "f"}, 3},
        {"a copy beside its original takes what is still on its way out",
         {"+R", "+D", "-1", "p", "+L", "f"},
         3},
        {"a list longer than the object holds, copied and grown again",
         {"+R", "+L", "+D", "+R", "+L", "-3", "c", "+D", "-0", "f", "+R", "+R", "+D", "f"},
         9},
        {"classes known to no registry mixed in",
         {"+S", "+R", "+S", "-0", "f", "+L", "-1", "f"},
         4},
    };
    for (const auto& c : cases) {
        auto* object = Make(c.what);
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const std::string& step = c.steps[i];
            if (step == "+R") {
                object->AddComponent<Recorder>();
            } else if (step == "+D") {
                object->AddComponent<LoudRecorder>();
            } else if (step == "+L") {
                object->AddComponent<Linker>();
            } else if (step == "+S") {
                object->AddComponent(std::make_unique<Stray>());
            } else if (step[0] == '-') {
                world.Destroy(object->components()[static_cast<std::size_t>(step[1] - '0')].get());
            } else if (step == "f") {
                Frames(1);
            } else if (step == "c") {
                auto* copy = world.Instantiate(*object);
                world.Destroy(object);
                object = copy;
            } else if (step == "p") {
                object = world.Instantiate(*object, Make("Holder"));
            }
            ASSERT_EQ(Disagreements(*object), "") << c.what << ", after step " << i << " " << step;
        }
        EXPECT_EQ(static_cast<int>(object->components().size()), c.componentsAtEnd) << c.what;
        world.Destroy(object->parent() ? object->parent() : object);
        Frames(1);
    }
}

}  // namespace
