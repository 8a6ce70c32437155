/*
 * Copies the source template into the world when this component awakes, under the parent if one is
 * set, and registers the type with a check that rejects data naming no source.
 */
#include "services/template_instance.hpp"

#include "engine/core/world.hpp"
#include "engine/data/registry.hpp"

namespace game {

void TemplateInstance::Awake() {
    if (auto* original = source.get()) gameObject().world().Instantiate(*original, parent.get());
}

void RegisterTemplateInstance(engine::Registry& r) {
    engine::TypeBuilder<TemplateInstance>(r, "TemplateInstance")
        .Field("source", &TemplateInstance::source)
        .Field("parent", &TemplateInstance::parent)
        .Validate([](const TemplateInstance& t) {
            if (!t.source) throw engine::FieldError("source", "names no template");
        });
}

}  // namespace game
