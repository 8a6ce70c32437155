#pragma once

// Small components for the core tests. Each writes what the engine did to it into one shared
// trace, as "<hook> <object name>", so a test can compare a whole frame's order at once.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/world.hpp"
#include "engine/data/engine_types.hpp"
#include "engine/data/registry.hpp"

namespace core_test {

inline std::vector<std::string>& Trace() {
    static std::vector<std::string> trace;
    return trace;
}

// Notes every lifecycle hook; `onAwake` and `onUpdate` let a test look or act from inside them
// (`onAwake` only for a component whose object is still inactive when it is set).
class Recorder : public engine::Component {
  public:
    std::function<void(Recorder&)> onAwake;
    std::function<void(Recorder&)> onUpdate;

    void Awake() override {
        Note("Awake");
        if (onAwake) onAwake(*this);
    }
    void Start() override { Note("Start"); }
    void Update() override {
        Note("Update");
        if (onUpdate) onUpdate(*this);
    }
    void LateUpdate() override { Note("Late"); }
    void OnDestroy() override { Note("Destroy"); }

  private:
    void Note(const char* hook) const {
        Trace().push_back(std::string(hook) + " " + gameObject().name());
    }
};

// Holds references the way a balloon template does: into its own tree and out to the scene.
// Its creation step notes what the references and the transform read at that moment.
class Linker : public engine::Component {
  public:
    engine::ObjectRef inner;
    engine::Ref<Recorder> innerRecorder;
    engine::ObjectRef outer;

    bool awoken = false;
    engine::GameObject* innerAtAwake = nullptr;
    engine::Vec3 positionAtAwake{};

    void Awake() override {
        awoken = true;
        innerAtAwake = inner.get();
        positionAtAwake = gameObject().position();
    }
};

inline void RegisterTestTypes() {
    static const bool registered = [] {
        auto& r = engine::Registry::Global();
        engine::RegisterEngineTypes(r);
        engine::TypeBuilder<Recorder>(r, "Recorder");
        engine::TypeBuilder<Linker>(r, "Linker")
            .Field("inner", &Linker::inner)
            .Field("innerRecorder", &Linker::innerRecorder)
            .Field("outer", &Linker::outer);
        return true;
    }();
    (void)registered;
}

// One world per test, stepped at 1/8 s so that sums of steps are exact.
struct CoreTest : ::testing::Test {
    static constexpr double kStep = 0.125;

    CoreTest() {
        RegisterTestTypes();
        Trace().clear();
    }

    engine::GameObject* Make(const std::string& name, engine::GameObject* parent = nullptr) {
        return world.CreateObject(name, parent);
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i)
            world.RunFrame(kStep);
    }

    engine::World world;
};

}  // namespace core_test
