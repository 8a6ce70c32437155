/*
 * Fills a registry with the engine's types and then the game's.
 */
#include "app/game_types.hpp"

#include "crosspromo/register.hpp"
#include "engine/data/engine_types.hpp"
#include "engine/data/registry.hpp"
#include "gameplay/register.hpp"
#include "screens/register.hpp"
#include "services/register.hpp"

namespace app {

void RegisterGameTypes(engine::Registry& registry) {
    engine::RegisterEngineTypes(registry);
    game::RegisterGameplay(registry);
    game::RegisterScreens(registry);
    game::RegisterServices(registry);
    game::RegisterCrossPromotionAll(registry);
}

void RegisterGameTypes() {
    // The initialiser of a local static runs once, even when threads call at the same moment, so
    // later calls return without registering the types again.
    static const bool once = [] {
        RegisterGameTypes(engine::Registry::Global());
        return true;
    }();
    (void)once;
}

}  // namespace app
