/*
 * Hands one registry to the register function of each screen module in turn; a new module with its
 * own register function gets its call here.
 */
#include "screens/register.hpp"

#include "engine/data/registry.hpp"
#include "screens/app_objects.hpp"
#include "screens/main_menu.hpp"
#include "screens/menu_manager.hpp"
#include "screens/rate.hpp"
#include "screens/sound_manager.hpp"
#include "screens/startup.hpp"

namespace game {

void RegisterScreens(engine::Registry& registry) {
    RegisterSoundManager(registry);
    RegisterMenuManager(registry);
    RegisterAppObjects(registry);
    RegisterStartup(registry);
    RegisterRate(registry);
    RegisterMainMenu(registry);
}

}  // namespace game
