/*
 * Passes one registry through the registration functions of the shared services in turn, so that a
 * caller makes their component types known with a single call.
 */
#include "services/register.hpp"

#include "services/cutils.hpp"
#include "services/daily_rewards.hpp"
#include "services/dialog.hpp"
#include "services/framework.hpp"
#include "services/template_instance.hpp"
#include "services/toast.hpp"

namespace game {

void RegisterServices(engine::Registry& registry) {
    RegisterCUtils(registry);
    RegisterFramework(registry);
    RegisterToast(registry);
    RegisterDialogs(registry);
    RegisterDailyRewards(registry);
    RegisterTemplateInstance(registry);
}

}  // namespace game
