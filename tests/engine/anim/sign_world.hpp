// The animated object the animator's tests play, copy and give new clips: a sign whose label
// rises ten units and fades out over one second ("Rise"), or sinks without fading ("Sink").
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "engine/anim/animator.hpp"
#include "engine/core/world.hpp"
#include "engine/data/engine_types.hpp"
#include "engine/data/loader.hpp"
#include "engine/data/registry.hpp"

namespace sign_world {

inline const engine::Json& SignScene() {
    static const engine::Json scene = engine::Json::parse(R"({
  "objects": [{
    "name": "Sign",
    "components": [{
      "type": "Animator", "states": ["Rise", "Sink"],
      "clips": {
        "Rise": {"duration": 1, "tracks": [
          {"path": "Label", "property": "position.y", "keys": [[0, 0], [1, 10]]},
          {"path": "Label", "property": "alpha", "keys": [[0, 1], [1, 0]]}]},
        "Sink": {"duration": 1, "tracks": [
          {"path": "Label", "property": "position.y", "keys": [[0, 0], [1, -10]]}]}}
    }],
    "children": [{"name": "Label", "components": [{"type": "Image"}]}]
  }]
})");
    return scene;
}

// Clip data holds no references.
struct NoRefs : engine::RefResolver {
    engine::GameObject* Resolve(const std::string&) const override { return nullptr; }
};

// A world with the engine's types and one sign in it.
struct SignWorld : ::testing::Test {
    SignWorld() {
        static const bool registered = [] {
            engine::RegisterEngineTypes(engine::Registry::Global());
            return true;
        }();
        (void)registered;
        engine::LoadSceneJson(world, SignScene(), "sign");
        sign = world.Find("Sign");
        label = sign ? sign->FindChild("Label") : nullptr;
    }
    static engine::Animator& AnimatorOf(engine::GameObject* o) {
        return *o->GetComponent<engine::Animator>();
    }
    // New clips for an animator, the way the runner's `set` gives them.
    static void PutInClips(engine::Animator& animator, const char* data) {
        const auto* clips = engine::Registry::Global().Find("Animator")->field("clips");
        clips->load(animator, engine::Json::parse(data), NoRefs{});
    }

    engine::World world;
    engine::GameObject* sign = nullptr;
    engine::GameObject* label = nullptr;
};

}  // namespace sign_world
