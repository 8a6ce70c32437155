/*
 * Turns a press into calls on components. Press checks IsInteractable, then takes each onClick
 * entry through ParseEntry, looks for a target and calls the registered operation. References
 * inside the argument are resolved in the button's world by SceneRefs. A failing entry is logged
 * and the ones after it still run.
 */
#include "engine/ui/button.hpp"

#include "engine/core/world.hpp"
#include "engine/data/registry.hpp"
#include "engine/log/log.hpp"

namespace engine {

namespace {

// Arguments of bound entries name objects by path from a root or by "#id".
class SceneRefs : public RefResolver {
  public:
    explicit SceneRefs(World& world) : world_(world) {}
    GameObject* Resolve(const std::string& reference) const override {
        // "#ID" by its id, a name or path as the game's own lookups find it.
        const bool byId = !reference.empty() && reference[0] == '#';
        GameObject* found = byId ? world_.FindByPath(reference) : world_.Find(reference);
        if (!found) throw CodecError("no object at '" + reference + "'");
        return found;
    }

  private:
    World& world_;
};

// Compares type descriptors by address and skips destroyed components, but a disabled one still
// counts.
Component* OfType(const GameObject& object, const ComponentType& type) {
    for (const auto& c : object.components()) {
        if (c->type() == &type && !c->destroyed()) return c.get();
    }
    return nullptr;
}

Component* FirstActiveOfType(const World& world, const ComponentType& type) {
    for (auto* root : world.Roots()) {
        std::vector<GameObject*> stack{root};
        while (!stack.empty()) {
            auto* o = stack.back();
            stack.pop_back();
            // Skipping an inactive object skips its whole subtree, since its children are never
            // pushed.
            if (!o->activeInHierarchy()) continue;
            if (auto* c = OfType(*o, type); c && c->enabled) return c;
            std::vector<GameObject*> children;
            for (auto* c = o->firstChild(); c; c = c->nextSibling())
                children.push_back(c);
            // Pushed in reverse so the first child is popped first: with children A and B, all of
            // A's subtree is searched before B.
            stack.insert(stack.end(), children.rbegin(), children.rend());
        }
    }
    return nullptr;
}

}  // namespace

Button::Entry Button::ParseEntry(std::string_view text) {
    Entry entry;
    // Only the first space splits, so the JSON may hold spaces itself.
    // "DialogController.ShowDialog 3" gives type DialogController, operation ShowDialog and
    // argument 3; a trailing space leaves an empty argument, which is not JSON and throws.
    const auto space = text.find(' ');
    const auto name = text.substr(0, space);
    const auto dot = name.find('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size())
        throw FieldError("onClick",
                         "expected \"Type.Operation\", got \"" + std::string(text) + "\"");
    entry.type = std::string(name.substr(0, dot));
    entry.operation = std::string(name.substr(dot + 1));
    if (space != std::string_view::npos) {
        entry.hasArgument = true;
        entry.argument = std::string(text.substr(space + 1));
        if (!Json::accept(entry.argument))
            throw FieldError("onClick", "the argument of \"" + std::string(name) +
                                            "\" is not a JSON value: " + entry.argument);
    }
    const auto* type = Registry::Global().Find(entry.type);
    if (!type) throw FieldError("onClick", "no component type " + entry.type);
    if (!type->operation(entry.operation, entry.hasArgument ? 1 : 0)) {
        throw FieldError("onClick",
                         entry.type + " has no operation " + entry.operation +
                             (entry.hasArgument ? " with one argument" : " without arguments"));
    }
    return entry;
}

bool Button::IsInteractable() const {
    if (!interactable || !isActiveAndEnabled()) return false;
    // Starts at the button's own object, so a group beside the button counts too.
    for (const GameObject* o = &gameObject(); o; o = o->parent()) {
        if (auto* group = o->GetComponent<CanvasGroup>()) {
            if (!group->interactable || !group->blocksRaycasts) return false;
        }
    }
    return true;
}

bool Button::Press() {
    if (!IsInteractable()) return false;
    auto& world = gameObject().world();
    const SceneRefs refs(world);
    // An entry point may load a scene or destroy this button: walk a copy of the list.
    const auto entries = onClick;
    // Asked again for each entry: if it gives null, the ancestor walk is skipped and the search
    // goes straight to the scene.
    const auto self = ObjectRef(&gameObject());
    for (const auto& text : entries) {
        try {
            const Entry entry = ParseEntry(text);
            const auto* type = Registry::Global().Find(entry.type);
            // ParseEntry has already made these two lookups and throws when either fails, so
            // neither result is tested again.
            const auto* op = type->operation(entry.operation, entry.hasArgument ? 1 : 0);
            std::vector<Json> args;
            if (entry.hasArgument) args.push_back(Json::parse(entry.argument));
            Component* target = nullptr;
            for (const GameObject* o = self.get(); o && !target; o = o->parent())
                target = OfType(*o, *type);
            if (!target) target = FirstActiveOfType(world, *type);
            // The target may still be null here, which is how a class-wide operation is reached.
            op->call(target, args, refs);
        } catch (const std::exception& e) {
            Log::Line("Button " + gameObject().name() + ": " + text + " failed: " + e.what());
        }
    }
    // True means the button could be pressed, even if an entry failed or the list is empty.
    return true;
}

}  // namespace engine
