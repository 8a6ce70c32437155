/*
 * Moves an object along x by its speed and the frame time, wrapping it between two edges.
 */
#include "gameplay/cloud.hpp"

#include "engine/core/world.hpp"
#include "engine/data/registry.hpp"

namespace game {

void CloudDrift::LateUpdate() {
    auto& self = gameObject();
    auto p = self.localPosition();
    p.x += speed * engine::Time::Now().deltaTime();
    // Overshoot is dropped: drifting right, 801 becomes -800, not -799.
    if (speed > 0 && p.x > rightEdge) p.x = leftEdge;
    if (speed < 0 && p.x < leftEdge) p.x = rightEdge;
    self.setLocalPosition(p);
}

void RegisterCloud(engine::Registry& r) {
    engine::TypeBuilder<CloudDrift>(r, "CloudDrift")
        .Field("speed", &CloudDrift::speed)
        .Field("leftEdge", &CloudDrift::leftEdge)
        .Field("rightEdge", &CloudDrift::rightEdge);
}

}  // namespace game
