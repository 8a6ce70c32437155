// Balloons: the type roll, the shape each type takes, the rise and the removal zones.
#include <gtest/gtest.h>

#include <map>

#include "engine/physics/physics.hpp"
#include "engine/ui/ui.hpp"
#include "gameplay/baloon.hpp"
#include "gameplay/level_manager.hpp"
#include "testing/game_world.hpp"

namespace {

using game::Baloon;
using testing_support::GameWorld;

// Fixed rolls pin single entries of the table, and the sweep after them pins how many rolls each
// type gets. Both are needed, because two swapped entries would leave the counts unchanged.
TEST(BaloonRoll, EachRollGivesTheTypeOfTheTable) {
    // The types don't form one block each: rolls 41, 42, 43 and 44 give 2, 1, 4 and 1.
    const std::map<int, int> expected = {
        {0, 0},  {4, 4},  {5, 2},  {17, 5}, {25, 4}, {27, 3}, {28, 2}, {34, 0},
        {35, 0}, {36, 1}, {41, 2}, {42, 1}, {43, 4}, {44, 1}, {58, 1}, {59, 0},
    };
    for (const auto& [roll, type] : expected) {
        EXPECT_EQ(Baloon::TypeForRoll(roll), type) << "roll " << roll;
    }
    // Over the whole range: 40 plain, 12 toy, 3 inner balloons, 1 add time, 3 lose time, 1 bomb.
    std::map<int, int> counts;
    for (int r = 0; r < 60; ++r)
        ++counts[Baloon::TypeForRoll(r)];
    // Comparing whole maps also fails on a type that isn't listed, since its first count would add
    // a key. The six counts add up to the 60 rolls.
    EXPECT_EQ(counts, (std::map<int, int>{{0, 40}, {1, 12}, {2, 3}, {3, 1}, {4, 3}, {5, 1}}));
}

// Copies the balloon template under the holder as the spawn sequence does.
engine::GameObject& Spawn(GameWorld& game) {
    // Looked up on each call, so a GameWorld with the level must exist before Spawn is used.
    auto* controller = game::LevelManager::levelManager.get();
    auto* copy = game.world().Instantiate(*controller->baloonPrefab.get(), engine::Vec3{0, -6, 90});
    copy->SetParent(controller->baloonsHolder.get(), true);
    // Set after the move under the holder, so that the balloon ends at scale 1 relative to it.
    copy->setLocalScale({1, 1, 1});
    copy->SetAsFirstSibling();
    return *copy;
}

TEST(BaloonShape, EveryTypeTakesItsShapeFromTheFrameAfterItsCreation) {
    GameWorld game("Level", 3);
    auto* controller = game::LevelManager::levelManager.get();
    // References rather than plain pointers, because a frame runs between spawning the balloons
    // and looking at them.
    std::vector<engine::ObjectRef> balloons;
    for (int i = 0; i < 400; ++i)
        balloons.push_back(Spawn(game).ref());
    game.Frames(1);

    std::map<int, int> seen;
    for (const auto& ref : balloons) {
        auto& b = *ref.get();
        const int type = b.GetComponent<Baloon>()->baloonType;
        ++seen[type];
        const auto& speed = b.GetComponent<Baloon>()->movingSpeed;
        EXPECT_GE(speed, controller->minBaloonSpeed);
        EXPECT_LE(speed, controller->maxBaloonSpeed);
        ASSERT_EQ(b.child(0)->tag(), "PointBaloon");
        // Handled apart because here the icon is child 2, while the checks further down read it
        // from child 1.
        if (type == 2) {
            // Body, inner balloons, icon; the icon stays unseen.
            ASSERT_EQ(b.childCount(), 3);
            EXPECT_EQ(b.child(1)->child(0)->name(), "MoreBaloons");
            EXPECT_EQ(b.child(2)->GetComponent<engine::Image>()->color.a, 0.0f);
            continue;
        }
        // Every other type has lost its inner balloons; a toy balloon has body, icon and toy.
        ASSERT_EQ(b.childCount(), type == 1 ? 3 : 2) << "type " << type;
        auto* icon = b.child(1)->GetComponent<engine::Image>();
        ASSERT_NE(icon, nullptr);
        if (type == 1) {
            EXPECT_EQ(b.child(2)->tag(), "PointToy");
        }
        // Types with an entry must show that sprite in opaque white. Plain and toy balloons have
        // none, so their icon must be fully transparent.
        const std::map<int, engine::Sprite> sprites = {{3, controller->addTimeSprite},
                                                       {4, controller->loseTimeSprite},
                                                       {5, controller->bombSprite}};
        if (sprites.contains(type)) {
            EXPECT_EQ(icon->sprite, sprites.at(type));
            EXPECT_EQ(icon->color, (engine::Color{1, 1, 1, 1}));
        } else {
            EXPECT_EQ(icon->color.a, 0.0f);
        }
    }
    // Shares over many spawns follow the table: two thirds plain, one fifth toys, never type 6.
    EXPECT_NEAR(seen[0] / 400.0, 40 / 60.0, 0.06);
    // 12 of 60 is 0.2, so roughly 60 to 100 toys among the 400 balloons pass.
    EXPECT_NEAR(seen[1] / 400.0, 12 / 60.0, 0.05);
    EXPECT_EQ(seen.count(6), 0u);
}

// No frame is run here, so the inner balloons must have their type and their children as soon as
// the template is copied.
TEST(BaloonShape, InnerBaloonsArePlainOrCarryAToyAsChildTwo) {
    GameWorld game("Level", 11);
    int inner = 0, toys = 0;
    for (int i = 0; i < 300; ++i) {
        auto& b = Spawn(game);
        if (b.GetComponent<Baloon>()->baloonType != 2) continue;
        auto* container = b.child(1)->child(0);
        // Children of the container without a Baloon component are passed over and not counted.
        for (auto* c = container->firstChild(); c; c = c->nextSibling()) {
            auto* inside = c->GetComponent<Baloon>();
            if (!inside) continue;
            ++inner;
            ASSERT_TRUE(inside->baloonType == 0 || inside->baloonType == 1);
            EXPECT_EQ(inside->movingSpeed, 0.0f) << "inner balloons keep the template's speed";
            if (inside->baloonType == 1) {
                ++toys;
                ASSERT_EQ(c->childCount(), 3);
                EXPECT_EQ(c->child(2)->tag(), "PointToy");
            } else {
                EXPECT_EQ(c->childCount(), 2);
            }
        }
    }
    // Guards against an empty pass: about 3 in 60 spawns carry inner balloons, some 15 of the 300,
    // and without them the loop would check nothing.
    ASSERT_GT(inner, 10);
    EXPECT_GT(toys, 0);
    // Strictly fewer toys than inner balloons means that at least one plain one was seen too.
    EXPECT_LT(toys, inner);
}

TEST(BaloonRise, MovesByItsOwnSpeedAndStandsStillWhileTimeIsFrozen) {
    GameWorld game("Level", 5);
    auto& b = Spawn(game);
    auto* baloon = b.GetComponent<Baloon>();
    game.Frames(1);
    const float y0 = b.localPosition().y;
    game.Frames(30);
    // The speed is in local units per second: 30 frames are half a second, hence the factor 0.5,
    // and the 60 frames below are a full one.
    EXPECT_NEAR(b.localPosition().y - y0, baloon->movingSpeed * 0.5f, 0.5f);

    baloon->movingSpeed = -200;  // a falling toy moves down by the same rule
    const float y1 = b.localPosition().y;
    game.Frames(60);
    EXPECT_NEAR(b.localPosition().y - y1, -200.0f, 0.5f);

    game.world().time().setTimeScale(0);
    const float y2 = b.localPosition().y;
    game.Frames(120);
    // Compared exactly, with the speed still at -200, so only the time scale can be holding the
    // balloon still.
    EXPECT_EQ(b.localPosition().y, y2);
}

TEST(BaloonsDestroyer, RemovesBalloonsThatLeaveThePlayFieldAndNothingElse) {
    GameWorld game("Level", 5);
    auto& top = game.At("Canvas/BaloonsDestroyerTop");
    auto& b = Spawn(game);
    b.setPosition(top.position() - engine::Vec3{0, 2.5f, 0});
    // Replaces the rolled speed so that the balloon, starting below the zone's centre, has up to
    // 3000 local units of rise in the two seconds run below.
    b.GetComponent<Baloon>()->movingSpeed = 1500;
    // Something that is not a balloon sits in the zone from the start and stays.
    auto* stranger = game.world().CreateObject("Stranger");
    auto* part = game.world().CreateObject("Part", stranger);
    // The collider sits on a child, as a check that the zone doesn't remove the parent of whatever
    // touches it.
    part->AddComponent<engine::BoxCollider2D>();
    stranger->setPosition(top.position());
    // Taken before the run because b can't be used once the balloon is destroyed, while the
    // reference then tests false.
    const auto balloon = b.ref();
    game.Seconds(2);
    EXPECT_FALSE(balloon) << "the balloon rose into the zone and was removed";
    EXPECT_TRUE(stranger->ref());
}

}  // namespace
