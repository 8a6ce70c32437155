#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.hpp"

namespace engine {

// A user-interface button. `onClick` lists the entry points a press calls, in order, each as
// "Type.Operation" with at most one JSON argument after a space ("DialogController.ShowDialog 3").
// An entry reaches the component of that type on the button's object or its nearest ancestor,
// else the first active one in the scene, else the type's class-wide operation.
class Button : public Component {
  public:
    Button() { Live().push_back(this); }
    Button(const Button& other)
        : Component(other), onClick(other.onClick), interactable(other.interactable) {
        Live().push_back(this);
    }
    ~Button() override { std::erase(Live(), this); }

    std::vector<std::string> onClick;
    bool interactable = true;

    // Every button that exists, so that a touch looks at buttons only, not the whole scene.
    static std::vector<Button*>& Live() {
        static std::vector<Button*> buttons;
        return buttons;
    }

    // What a pointer's click does: nothing unless the button can be pressed. Returns whether the
    // press reached the entry points.
    bool Press();
    // Interactable, active, enabled, and no canvas group above it switched off.
    bool IsInteractable() const;

    // Splits an entry into its type, operation and optional argument; throws FieldError for an
    // entry that names no registered operation.
    struct Entry {
        std::string type;
        std::string operation;
        bool hasArgument = false;
        std::string argument;  // JSON text
    };
    static Entry ParseEntry(std::string_view entry);
};

// Groups the user interface below its object: `alpha` fades it, `interactable` false switches
// its buttons off and `blocksRaycasts` false lets pointers pass through it (a toast over the
// menus never takes a tap).
class CanvasGroup : public Component {
  public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
};

}  // namespace engine
