#include "gameplay/register.hpp"

#include "crosspromo/register.hpp"
#include "engine/data/engine_types.hpp"
#include "engine/data/registry.hpp"
#include "gameplay/baloon.hpp"
#include "gameplay/baloon_particle.hpp"
#include "gameplay/cloud.hpp"
#include "gameplay/finger_power.hpp"
#include "gameplay/level_manager.hpp"
#include "gameplay/score_board.hpp"
#include "gameplay/timer.hpp"
#include "screens/app_objects.hpp"
#include "screens/main_menu.hpp"
#include "screens/menu_manager.hpp"
#include "screens/rate.hpp"
#include "screens/sound_manager.hpp"
#include "screens/startup.hpp"
#include "services/register.hpp"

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
    RegisterScoreBoard(registry);
    RegisterSoundManager(registry);
    RegisterMenuManager(registry);
    RegisterAppObjects(registry);
    RegisterStartup(registry);
    RegisterRate(registry);
    RegisterMainMenu(registry);
    RegisterServices(registry);
    RegisterCrossPromotionAll(registry);
}

void RegisterAll() {
    static const bool once = [] {
        RegisterAll(engine::Registry::Global());
        return true;
    }();
    (void)once;
}

}  // namespace game
