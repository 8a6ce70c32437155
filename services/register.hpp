#pragma once

namespace engine {
class Registry;
}

namespace game {

// Registers the shared services' component types: the utility class, scheduled tasks and hooks,
// the toast, the dialogs and the daily rewards.
void RegisterServices(engine::Registry& registry);

}  // namespace game
