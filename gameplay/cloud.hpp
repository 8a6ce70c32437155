#pragma once

#include "engine/core/component.hpp"

namespace engine {
class Registry;
}

namespace game {

// A cloud drifting sideways across the play field, coming back in on the other side.
class CloudDrift : public engine::Component {
  public:
    float speed = 40;  // layout units per second; negative drifts left
    float leftEdge = -800;
    float rightEdge = 800;

    void LateUpdate() override;
};

void RegisterCloud(engine::Registry& registry);

}  // namespace game
