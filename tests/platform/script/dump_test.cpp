// The dump: every object's world and screen position as the object itself gives them, in one
// walk of the tree, and no deeper than the dump's bound however deep the tree.
#include "platform/script/dump.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/world.hpp"
#include "engine/data/codec.hpp"

namespace {

using engine::Codec;
using engine::GameObject;
using engine::Vec3;
using Json = nlohmann::json;

// The dumped object with that name, searched depth first.
const Json* Find(const Json& objects, const std::string& name) {
    for (const auto& o : objects) {
        if (o["name"] == name) return &o;
        if (const Json* found = Find(o["children"], name)) return found;
    }
    return nullptr;
}

TEST(Dump, WorldPositionsAreTheObjectsOwnThroughScaledParents) {
    engine::World world;
    auto* a = world.CreateObject("A");
    a->setLocalPosition({1.25f, -3, 0});
    a->setLocalScale({0.3f, 1.7f, 1});
    auto* b = world.CreateObject("B", a);
    b->setLocalPosition({7.1f, 0.9f, 2});
    b->setLocalScale({1.3f, 0.01f, 1});
    auto* c = world.CreateObject("C", b);
    c->setLocalPosition({-0.7f, 11.3f, 0});
    world.CreateObject("D", c)->setLocalPosition({0.1f, 0.2f, 0.3f});

    const Json dump = script::DumpWorld(world);
    for (const GameObject* o : {a, b, c, c->child(0)}) {
        const Json* shown = Find(dump["objects"], o->name());
        ASSERT_NE(shown, nullptr) << o->name();
        EXPECT_EQ((*shown)["world"], Codec<Vec3>::Save(o->position())) << o->name();
    }
    EXPECT_EQ(script::DumpObject(*c)["children"][0]["world"],
              Codec<Vec3>::Save(c->child(0)->position()));
}

TEST(Dump, ADeepTreeIsShownToTheBoundAndTheRestCounted) {
    // Ten times the bound: a dump that showed it all would walk up to the root for every object
    // and print JSON this deep (80 s at 4,000 levels; a stack overflow further down).
    constexpr int kLevels = 10 * script::kMaxDumpDepth;
    engine::World world;
    GameObject* parent = world.CreateObject("L0");
    for (int i = 1; i < kLevels; ++i)
        parent = world.CreateObject("L" + std::to_string(i), parent);

    const Json dump = script::DumpWorld(world);
    ASSERT_EQ(dump["objects"].size(), 1u);
    const Json* level = &dump["objects"][0];
    int shown = 1;
    while (!(*level)["children"].empty()) {
        level = &(*level)["children"][0];
        ++shown;
    }
    EXPECT_EQ(shown, script::kMaxDumpDepth);
    EXPECT_EQ((*level)["name"], "L" + std::to_string(script::kMaxDumpDepth - 1));
    EXPECT_EQ((*level)["childrenNotShown"], 1);
    EXPECT_FALSE(dump.dump().empty());
}

}  // namespace
