/*
 * Passes one registry through the register function of each gameplay component in turn.
 */
#include "gameplay/register.hpp"

#include "engine/data/registry.hpp"
#include "gameplay/baloon.hpp"
#include "gameplay/baloon_particle.hpp"
#include "gameplay/cloud.hpp"
#include "gameplay/finger_power.hpp"
#include "gameplay/level_manager.hpp"
#include "gameplay/score_board.hpp"
#include "gameplay/timer.hpp"

namespace game {

// The timer's header names this function only as a friend of its class, which the call below
// cannot find by itself.
void RegisterTimer(engine::Registry& registry);

void RegisterGameplay(engine::Registry& registry) {
    RegisterTimer(registry);
    RegisterLevelManager(registry);
    RegisterBaloons(registry);
    RegisterBaloonParticle(registry);
    RegisterFingerPower(registry);
    RegisterCloud(registry);
    RegisterScoreBoard(registry);
}

}  // namespace game
