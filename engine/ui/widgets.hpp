#pragma once

namespace engine {

class Registry;

// Registers the user-interface widgets beyond the basic ones (buttons, canvas groups).
void RegisterUiWidgets(Registry& registry);

}  // namespace engine
