// Several bombs under one finger: each later blast of the touch follows the field the first one
// listed instead of listing it again. Whatever happens between and during the blasts, the touch
// must do what listing the field afresh for every bomb does, effect for effect and in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/anim/animator.hpp"
#include "engine/audio/audio.hpp"
#include "engine/data/registry.hpp"
#include "engine/log/log.hpp"
#include "engine/sequence/scheduler.hpp"
#include "gameplay/baloon.hpp"
#include "gameplay/baloon_particle.hpp"
#include "gameplay/finger_power.hpp"
#include "gameplay/level_manager.hpp"
#include "screens/sound_manager.hpp"
#include "testing/game_world.hpp"
#include "testing/heard_sounds.hpp"

namespace {

using engine::GameObject;
using game::Baloon;
using game::LevelManager;

using testing_support::HeardSounds;

// Everything a touch leaves to see, in order.
struct Effects {
    std::vector<std::string> log, sounds, field, feedback, left;
    int points = 0;
    std::size_t removals = 0;
};

// The field as a blast is given it, and what a test does to it while the first blast pops.
struct Field {
    LevelManager& m;
    std::vector<GameObject*> placed;  // in the order they were placed
    std::vector<GameObject*> inner;   // freed inner balloons, moved under the finger
    GameObject* far = nullptr;        // a plain balloon beyond every reach
    GameObject* near = nullptr;       // a plain balloon within the first bomb's reach
    GameObject* nearBomb = nullptr;   // a bomb within the first bomb's reach, not under the finger
};

struct Change {
    const char* name;
    std::function<void(testing_support::GameWorld&, Field&)> apply;
    // The log line of the touch it comes at: counted from the start, or, when negative, back from
    // the last line of the touch left alone (a line of its last blast, among repeat pops).
    int at = 3;
    // When set, the change comes instead as the `at`-th bomb under the finger goes off (its
    // sound plays before its blast): after everything the blasts before it did.
    bool betweenBlasts = false;
};

// Heard sounds, with a say in what happens as one plays.
struct HookedSounds : HeardSounds {
    std::function<void(const std::string&)> onPlay;
    void Played(engine::AudioSource& source) override {
        HeardSounds::Played(source);
        if (onPlay) onPlay(source.clip);
    }
};

// A pool element turned idle by data, as a scene's script may do it.
void WriteIdle(GameObject& element) {
    struct NoRefs : engine::RefResolver {
        GameObject* Resolve(const std::string&) const override { return nullptr; }
    };
    const auto* type = engine::Registry::Global().Find("BaloonParticle");
    type->field("active")->load(*element.GetComponent<game::BaloonParticle>(), false, NoRefs{});
}

std::string Place(const GameObject& o, const std::map<const GameObject*, std::size_t>& names) {
    const auto found = names.find(&o);
    const std::string name =
        found == names.end() ? o.name() : "thing " + std::to_string(found->second);
    char text[128];
    const auto& p = o.localPosition();
    std::snprintf(text, sizeof text, " at %.9g %.9g %.9g, %d parts%s", static_cast<double>(p.x),
                  static_cast<double>(p.y), static_cast<double>(p.z), o.childCount(),
                  o.destroyPending() ? ", going" : "");
    return name + text;
}

void Busy(const char* pool, const std::vector<engine::ObjectRef>& elements,
          std::vector<std::string>& out) {
    for (std::size_t i = 0; i < elements.size(); ++i) {
        auto* particle = elements[i]->GetComponent<game::BaloonParticle>();
        if (!particle || !particle->active) continue;
        char text[96];
        const auto& p = elements[i]->localPosition();
        std::snprintf(text, sizeof text, "%s %zu at %.9g %.9g", pool, i, static_cast<double>(p.x),
                      static_cast<double>(p.y));
        out.emplace_back(text);
    }
}

// Places `count` things around three bombs stacked under the finger (with a toy and two freed
// inner balloons among them), touches the top bomb, and at the `at`-th log line of the touch
// applies `change`.
Effects Touch(std::size_t count, const Change& change, int at, bool follow) {
    // Listed afresh, every repeat pop goes the whole way too: what the shortcuts must match.
    game::FingerPower::followFieldInTouch = follow;
    game::FingerPower::repeatsOnlyScore = follow;
    testing_support::GameWorld game{"Level", 5};
    auto& m = *LevelManager::levelManager.get();
    HookedSounds sounds;
    game::SoundManager::soundOn = 1;
    game.world().setAudio(&sounds);
    game.world().scheduler().Stop(m, "SpawnBaloon");
    game.Frames(1);
    Field field{m, {}, {}, nullptr, nullptr, nullptr};
    auto place = [&](int type, float x, float y) -> GameObject& {
        auto& b = game.SpawnBaloon(type, {x, y, 0});
        b.GetComponent<Baloon>()->movingSpeed = 0;
        field.placed.push_back(&b);
        return b;
    };

    // Inner balloons freed far off, then brought under the finger in the balloons holder.
    auto& group = place(game::kInnerBaloons, 1500, 0);
    game.Frames(1);
    game.Tap(*group.child(0));
    game.Seconds(0.2);
    for (auto* c = m.baloonsHolder->firstChild(); c; c = c->nextSibling()) {
        if (c->CompareTag("InnerBaloon")) field.inner.push_back(c);
    }
    for (std::size_t i = 0; i < field.inner.size(); ++i) {
        field.inner[i]->setLocalPosition({static_cast<float>(i) * 10 - 10, 5, 0});
        field.inner[i]->GetComponent<Baloon>()->movingSpeed = 0;
    }

    std::mt19937 random(11);
    auto uniform = [&](float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(random);
    };
    const int types[] = {game::kPlain, game::kToy,     game::kToy,      game::kBomb,
                         game::kPlain, game::kAddTime, game::kLoseTime, game::kInnerBaloons};
    for (std::size_t i = 0; i < count; ++i)
        place(types[i % std::size(types)], uniform(-520, 520), uniform(-900, 900));
    field.far = &place(game::kPlain, 520, 900);  // in sight, beyond every bomb's reach
    field.near = &place(game::kPlain, 120, -60);
    field.nearBomb = &place(game::kBomb, -300, 200);
    // A toy under the finger whose animation has lost its fall: each Play of it says so.
    const auto toys = m.listOfToys;
    std::erase_if(m.listOfToys, [](const engine::ObjectRef& t) {
        return t->GetComponent<engine::Animator>() == nullptr;
    });
    auto& stateless = place(game::kToy, 8, -6);
    m.listOfToys = toys;
    place(game::kBomb, 20, 15);
    place(game::kBomb, -15, 10);
    auto& top = place(game::kBomb, 0, 0);
    game.Frames(1);
    stateless.child(2)->GetComponent<engine::Animator>()->states = {"Idle"};

    for (auto* o : {field.far, field.near, field.nearBomb})
        EXPECT_FALSE(o->destroyPending() || o->parent() != m.baloonsHolder.get());

    std::map<const GameObject*, std::size_t> names;
    for (std::size_t i = 0; i < field.placed.size(); ++i)
        names[field.placed[i]] = i;
    Effects effects;
    int lines = 0;
    game.world().log().sink = [&](const std::string& line) {
        effects.log.push_back(line);
        if (++lines == at && !change.betweenBlasts) change.apply(game, field);
    };
    int bombs = 0;
    sounds.onPlay = [&](const std::string& clip) {
        if (clip == "BombSound" && ++bombs == at && change.betweenBlasts) change.apply(game, field);
    };
    sounds.played.clear();
    const int before = m.pointsScored;
    game.Tap(*top.child(0));
    game.world().log().sink = nullptr;
    sounds.onPlay = nullptr;

    effects.points = m.pointsScored - before;
    effects.sounds = sounds.played;
    for (auto* holder : {m.baloonsHolder.get(), m.toysHolder.get()}) {
        for (auto* c = holder->firstChild(); c; c = c->nextSibling())
            effects.field.push_back(holder->name() + ": " + Place(*c, names));
    }
    Busy("burst", m.baloonParticlesPool, effects.feedback);
    Busy("bomb", m.bombParticlesPool, effects.feedback);
    Busy("points", m.addPointsAnimationsPool, effects.feedback);
    Busy("add time", m.addTimeAnimationsPool, effects.feedback);
    Busy("lose time", m.loseTimeAnimationsPool, effects.feedback);
    auto& handler = *game.At("Main Camera").GetComponent<game::FingerPower>();
    effects.removals = game.world().scheduler().CountRunning(handler, "DestroyObjectAfterDelay");
    game.Seconds(0.2);
    for (auto* holder : {m.baloonsHolder.get(), m.toysHolder.get()}) {
        for (auto* c = holder->firstChild(); c; c = c->nextSibling())
            effects.left.push_back(Place(*c, names));
    }
    game.world().setAudio(nullptr);
    game::FingerPower::followFieldInTouch = true;
    game::FingerPower::repeatsOnlyScore = true;
    return effects;
}

TEST(BombChain, LaterBombsOfATouchDoWhatListingTheFieldAfreshForEachDoes) {
    const Change changes[] = {
        {"only what the blasts do", [](auto&, Field&) {}},
        {"a balloon beyond every reach is brought within it",
         [](auto&, Field& f) {
             f.far->setLocalPosition({40, 60, 0});
         }},
        {"a balloon within reach is carried beyond it",
         [](auto&, Field& f) {
             f.near->setLocalPosition({0, 3000, 0});
         }},
        {"a balloon within reach moves a hair",
         [](auto&, Field& f) {
             f.near->setLocalPosition({120.001f, -60, 0});
         }},
        {"a balloon goes to the front of its holder",
         [](auto&, Field& f) { f.near->SetAsFirstSibling(); }},
        {"a balloon is handed to the toys holder",
         [](auto&, Field& f) { f.near->SetParent(f.m.toysHolder.get(), true); }},
        {"a freed toy goes back to the balloons holder",
         [](auto&, Field& f) {
             f.m.toysHolder->lastChild()->SetParent(f.m.baloonsHolder.get(), true);
         }},
        {"a new balloon joins the field",
         [](testing_support::GameWorld& game, Field&) {
             game.SpawnBaloon(game::kPlain, {30, -40, 0}).GetComponent<Baloon>()->movingSpeed = 0;
         }},
        // What the holders' change counts must see: changes that leave the place or the order
        // as it was, or that the blasts' own moves of toys might be taken for.
        {"a balloon within reach is moved to where it stands",
         [](auto&, Field& f) { f.near->setLocalPosition(f.near->localPosition()); }},
        {"a balloon goes to the toys holder and back",
         [](auto&, Field& f) {
             f.near->SetParent(f.m.toysHolder.get(), true);
             f.near->SetParent(f.m.baloonsHolder.get(), true);
         }},
        {"a balloon is destroyed and a new one joins",
         [](testing_support::GameWorld& game, Field& f) {
             game.world().Destroy(f.near);
             game.SpawnBaloon(game::kPlain, {30, -40, 0}).GetComponent<Baloon>()->movingSpeed = 0;
         }},
        {"a freed toy moves a hair in the toys holder",
         [](auto&, Field& f) {
             auto* toy = f.m.toysHolder->lastChild();
             const auto p = toy->localPosition();
             toy->setLocalPosition({p.x + 0.001f, p.y, p.z});
         }},
        {"a balloon beyond every reach is brought within it between the blasts",
         [](auto&, Field& f) {
             f.far->setLocalPosition({40, 60, 0});
         },
         2, true},
        {"a balloon within reach is moved to where it stands between the blasts",
         [](auto&, Field& f) { f.near->setLocalPosition(f.near->localPosition()); }, 2, true},
        {"a freed toy moves a hair between the blasts",
         [](auto&, Field& f) {
             auto* toy = f.m.toysHolder->lastChild();
             const auto p = toy->localPosition();
             toy->setLocalPosition({p.x + 0.001f, p.y, p.z});
         },
         3, true},
        {"a freed toy goes back to the balloons holder between the blasts",
         [](auto&, Field& f) {
             f.m.toysHolder->lastChild()->SetParent(f.m.baloonsHolder.get(), true);
         },
         2, true},
        {"a bomb within reach turns plain",
         [](auto&, Field& f) { f.nearBomb->GetComponent<Baloon>()->baloonType = game::kPlain; }},
        {"a plain balloon within reach turns bomb",
         [](auto&, Field& f) { f.near->GetComponent<Baloon>()->baloonType = game::kBomb; }},
        // Between the repeat pops of the last blast, what decides whether a repeat only scores.
        {"a burst turns idle in the last blast",
         [](auto&, Field& f) { WriteIdle(*f.m.baloonParticlesPool[5].get()); }, -4},
        {"a points text turns idle in the last blast",
         [](auto&, Field& f) { WriteIdle(*f.m.addPointsAnimationsPool[7].get()); }, -4},
        {"double points start in the last blast", [](auto&, Field& f) { f.m.pointsMultiplier = 2; },
         -4},
        {"the handler is switched off in the last blast",
         [](testing_support::GameWorld& game, Field&) { game.At("Main Camera").SetActive(false); },
         -4},
    };
    // A field small enough to be looked at place by place, and one sorted into cells.
    for (const std::size_t count : {std::size_t{120}, std::size_t{400}}) {
        const auto lines = static_cast<int>(Touch(count, changes[0], 0, true).log.size());
        for (const auto& change : changes) {
            SCOPED_TRACE(std::to_string(count) + " things, " + change.name);
            const int at = change.at < 0 ? lines + change.at : change.at;
            const auto followed = Touch(count, change, at, true);
            const auto listed = Touch(count, change, at, false);
            if (change.betweenBlasts) {
                ASSERT_GE(std::count(listed.sounds.begin(), listed.sounds.end(), "BombSound"), at)
                    << "the change must fall inside the touch";
            } else {
                ASSERT_GT(listed.log.size(), static_cast<std::size_t>(at))
                    << "the change must fall inside the touch";
            }
            EXPECT_EQ(followed.points, listed.points);
            EXPECT_EQ(followed.log, listed.log);
            EXPECT_EQ(followed.sounds, listed.sounds);
            EXPECT_EQ(followed.field, listed.field);
            EXPECT_EQ(followed.feedback, listed.feedback);
            EXPECT_EQ(followed.removals, listed.removals);
            EXPECT_EQ(followed.left, listed.left);
        }
    }
}

}  // namespace
