/*
 * Keeps one description per component type and finds it by name or by C++ type. Add stores a
 * description, which TypeBuilder then fills with fields and operations, so registration has to
 * come before the lookups. Create, Clone and InvokeOperation do their work through the functions
 * stored in that description.
 */
#include "engine/data/registry.hpp"

#include "engine/log/log.hpp"

namespace engine {

const FieldInfo* ComponentType::field(std::string_view fieldName) const {
    for (const auto& f : fields) {
        if (f.name == fieldName) return &f;
    }
    return nullptr;
}

const OperationInfo* ComponentType::operation(std::string_view operationName,
                                              std::size_t arity) const {
    // Arity is part of the match, so operations can share a name: asking for two arguments passes
    // over a one-argument namesake.
    for (const auto& o : operations) {
        if (o.name == operationName && o.arity == arity) return &o;
    }
    return nullptr;
}

bool ComponentType::hasOperation(std::string_view operationName) const {
    for (const auto& o : operations) {
        if (o.name == operationName) return true;
    }
    return false;
}

Registry& Registry::Global() {
    static Registry registry;
    return registry;
}

ComponentType& Registry::Add(ComponentType type) {
    if (auto it = byName_.find(type.name); it != byName_.end()) {
        // Registering twice (two test programs sharing a module) keeps the first description.
        return *it->second;
    }
    // Each description has its own allocation, so the pointers held by both maps and by
    // TypeBuilder survive growth of the vector.
    types_.push_back(std::make_unique<ComponentType>(std::move(type)));
    auto* added = types_.back().get();
    // `type` has been moved from by now, so the keys come from the stored description.
    byName_.emplace(added->name, added);
    byType_.emplace(added->type, added);
    return *added;
}

const ComponentType* Registry::Find(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

const ComponentType* Registry::Find(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

std::unique_ptr<Component> Registry::Create(const ComponentType& type) const {
    auto component = type.create();
    component->setHooks(type.hooks);
    return component;
}

std::unique_ptr<Component> Registry::Clone(const Component& original) const {
    // A component that carries no description is looked up by its C++ type instead.
    const auto* type = original.type() ? original.type() : Find(typeid(original));
    if (!type) {
        throw std::logic_error("a component of an unregistered type can't be copied");
    }
    return type->clone(original);
}

namespace {
class NoRefs : public RefResolver {
  public:
    GameObject* Resolve(const std::string& reference) const override {
        throw CodecError("no object reference expected here: " + reference);
    }
};
}  // namespace

bool InvokeOperation(Component& component, std::string_view operation) {
    const auto* type = component.type();
    const auto* op = type ? type->operation(operation, 0) : nullptr;
    if (!op) return false;
    static const NoRefs noRefs;
    // Arity 0 leaves no arguments to load, so noRefs merely fills the parameter.
    op->call(&component, {}, noRefs);
    return true;
}

}  // namespace engine
