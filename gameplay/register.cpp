#include "gameplay/register.hpp"

#include "engine/data/engine_types.hpp"
#include "engine/data/registry.hpp"
#include "gameplay/baloon.hpp"
#include "gameplay/baloon_particle.hpp"
#include "gameplay/cloud.hpp"
#include "gameplay/finger_power.hpp"
#include "gameplay/level_manager.hpp"
#include "gameplay/timer.hpp"
#include "screens/sound_manager.hpp"

namespace game {

void RegisterTimer(engine::Registry& registry);

void RegisterAll(engine::Registry& registry) {
    engine::RegisterEngineTypes(registry);
    RegisterTimer(registry);
    RegisterLevelManager(registry);
    RegisterBaloons(registry);
    RegisterBaloonParticle(registry);
    RegisterFingerPower(registry);
    RegisterCloud(registry);
    RegisterSoundManager(registry);
}

void RegisterAll() {
    static const bool once = [] {
        RegisterAll(engine::Registry::Global());
        return true;
    }();
    (void)once;
}

}  // namespace game
