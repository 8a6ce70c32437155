/*
 * Ties members of Button and CanvasGroup to string names in the registry.
 */
#include "engine/ui/widgets.hpp"

#include "engine/data/registry.hpp"
#include "engine/ui/button.hpp"

namespace engine {

void RegisterUiWidgets(Registry& r) {
    TypeBuilder<Button>(r, "Button")
        .EnabledField()
        .Field("onClick", &Button::onClick)
        .Field("interactable", &Button::interactable)
        .Op("Press", &Button::Press)
        .Validate([](const Button& b) {
            // The parsed result is dropped: an entry can fail this check only through what
            // ParseEntry itself does with it.
            for (const auto& entry : b.onClick)
                Button::ParseEntry(entry);
        });
    TypeBuilder<CanvasGroup>(r, "CanvasGroup")
        .Field("alpha", &CanvasGroup::alpha)
        .Field("interactable", &CanvasGroup::interactable)
        .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
}

}  // namespace engine
