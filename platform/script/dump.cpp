#include "platform/script/dump.hpp"

#include "engine/core/world.hpp"
#include "engine/data/registry.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/ui/ui.hpp"

namespace script {

using engine::Codec;
using Json = nlohmann::json;

Json DumpObject(const engine::GameObject& object) {
    Json out = {{"id", object.id()},
                {"name", object.name()},
                {"tag", object.tag()},
                {"active", object.activeSelf()},
                {"local", Codec<engine::Vec3>::Save(object.localPosition())},
                {"scale", Codec<engine::Vec3>::Save(object.localScale())},
                {"world", Codec<engine::Vec3>::Save(object.position())}};
    if (auto* camera = engine::Camera::main()) {
        const auto screen = camera->WorldToScreenPoint(object.position());
        out["screen"] = Codec<engine::Vec2>::Save({screen.x, screen.y});
    } else {
        out["screen"] = nullptr;
    }
    Json components = Json::object();
    for (const auto& c : object.components()) {
        if (c->destroyed() || !c->type()) continue;
        Json fields = Json::object();
        for (const auto& field : c->type()->fields)
            fields[field.name] = field.save(*c);
        // A second component of one type gets a numbered key.
        std::string key = c->type()->name;
        for (int n = 2; components.contains(key); ++n)
            key = c->type()->name + "#" + std::to_string(n);
        components[key] = std::move(fields);
    }
    out["components"] = std::move(components);
    Json children = Json::array();
    for (auto* child = object.firstChild(); child; child = child->nextSibling()) {
        children.push_back(DumpObject(*child));
    }
    out["children"] = std::move(children);
    return out;
}

Json DumpWorld(const engine::World& world, const engine::GameObject* only) {
    auto& w = const_cast<engine::World&>(world);
    Json statics = Json::object();
    for (const auto& type : engine::Registry::Global().types()) {
        if (type->statics.empty()) continue;
        Json fields = Json::object();
        for (const auto& s : type->statics)
            fields[s.name] = s.save();
        statics[type->name] = std::move(fields);
    }
    Json objects = Json::array();
    if (only) {
        objects.push_back(DumpObject(*only));
    } else {
        for (auto* root : world.Roots())
            objects.push_back(DumpObject(*root));
    }
    return {
        {"scene", w.scenes().activeSceneName()}, {"index", w.scenes().activeSceneIndex()},
        {"timeScale", w.time().timeScale()},     {"screen", {w.screen().width, w.screen().height}},
        {"statics", std::move(statics)},         {"objects", std::move(objects)}};
}

}  // namespace script
