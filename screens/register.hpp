#pragma once

namespace engine {
class Registry;
}

namespace game {

// Registers the screens around the Level (start-up, main menu, menus, rate prompt, sound, the
// app-wide objects) with the registry.
void RegisterScreens(engine::Registry& registry);

}  // namespace game
