/*
 * Turns live game objects into JSON for the script trace. A world dump saves the static fields of
 * the registered types, then hands each root object, or just the one asked for, to a Dumper, which
 * recurses into the children and passes each child the world position worked out from its parent.
 * The camera is looked up when the Dumper is built, so one kept across frames would go on using
 * the old camera.
 */
#include "platform/script/dump.hpp"

#include "engine/core/world.hpp"
#include "engine/data/registry.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/ui/ui.hpp"

namespace script {

using engine::Codec;
using Json = nlohmann::json;

namespace {

// Walks the tree once, top down: each object's world position comes from its parent's, computed
// as the object's own would compute it (so the figures are the same), instead of from a walk up
// to the root per object; the camera is looked up once per dump, not once per object.
class Dumper {
  public:
    Dumper() : camera_(engine::Camera::main()) {}

    // `world` must be the object's own world position, and `depth` counts from 1 at the top. An
    // object at depth kMaxDumpDepth is still written, but its children are only counted;
    // "children" is then an empty array, so the key is there either way.
    Json Object(const engine::GameObject& object, const engine::Vec3& world, int depth) const {
        Json out = {{"id", object.id()},
                    {"name", object.name()},
                    {"tag", object.tag()},
                    {"active", object.activeSelf()},
                    {"local", Codec<engine::Vec3>::Save(object.localPosition())},
                    {"scale", Codec<engine::Vec3>::Save(object.localScale())},
                    {"world", Codec<engine::Vec3>::Save(world)}};
        // Without a main camera "screen" is null rather than left out.
        if (camera_) {
            const auto screen = camera_->WorldToScreenPoint(world);
            out["screen"] = Codec<engine::Vec2>::Save({screen.x, screen.y});
        } else {
            out["screen"] = nullptr;
        }
        out["components"] = Components(object);
        Json children = Json::array();
        if (depth < kMaxDumpDepth) {
            // Taken once for all the children, and only if there are some, since a leaf has no use
            // for it.
            const engine::Vec3 scale = object.firstChild() ? object.lossyScale() : engine::Vec3{};
            for (auto* child = object.firstChild(); child; child = child->nextSibling()) {
                const engine::Vec3 childWorld = world + child->localPosition() * scale;
                children.push_back(Object(*child, childWorld, depth + 1));
            }
        } else if (object.childCount() > 0) {
            out["childrenNotShown"] = object.childCount();
        }
        out["children"] = std::move(children);
        return out;
    }

  private:
    static Json Components(const engine::GameObject& object) {
        Json components = Json::object();
        for (const auto& c : object.components()) {
            // Destroyed components still in the list are left out, and so are those without a
            // type, whose fields can't be listed.
            if (c->destroyed() || !c->type()) continue;
            Json fields = Json::object();
            for (const auto& field : c->type()->fields)
                fields[field.name] = field.save(*c);
            // A second component of one type gets a numbered key.
            std::string key = c->type()->name;
            // A third component of type T finds T and T#2 taken and becomes T#3, so none
            // overwrites another.
            for (int n = 2; components.contains(key); ++n)
                key = c->type()->name + "#" + std::to_string(n);
            components[key] = std::move(fields);
        }
        return components;
    }

    const engine::Camera* camera_;
};

}  // namespace

Json DumpObject(const engine::GameObject& object) {
    return Dumper().Object(object, object.position(), 1);
}

Json DumpWorld(const engine::World& world, const engine::GameObject* only) {
    auto& w = const_cast<engine::World&>(world);
    Json statics = Json::object();
    for (const auto& type : engine::Registry::Global().types()) {
        // Types without static fields get no entry, not an empty one.
        if (type->statics.empty()) continue;
        Json fields = Json::object();
        for (const auto& s : type->statics)
            fields[s.name] = s.save();
        statics[type->name] = std::move(fields);
    }
    Json objects = Json::array();
    const Dumper dumper;
    if (only) {
        objects.push_back(dumper.Object(*only, only->position(), 1));
    } else {
        for (auto* root : world.Roots())
            objects.push_back(dumper.Object(*root, root->position(), 1));
    }
    return {
        {"scene", w.scenes().activeSceneName()}, {"index", w.scenes().activeSceneIndex()},
        {"timeScale", w.time().timeScale()},     {"screen", {w.screen().width, w.screen().height}},
        {"statics", std::move(statics)},         {"objects", std::move(objects)}};
}

}  // namespace script
