#pragma once

#include "engine/core/component.hpp"

namespace engine {
class Registry;
}

namespace game {

// Puts a copy of a shared template (one from a file in scene-data/templates/ that the scene
// includes) into the scene when the scene starts: the toast, the dialogs and their overlay, the
// daily reward popup. The copy is a root of the scene, or a child of `parent` when that is set.
class TemplateInstance : public engine::Component {
  public:
    engine::ObjectRef source;
    engine::ObjectRef parent;

    void Awake() override;
};

void RegisterTemplateInstance(engine::Registry& registry);

}  // namespace game
