// Popping by touch: every pop case with its score, sound, feedback and removal, the bomb blast,
// clouds, several fingers, and the single-hit mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/anim/animator.hpp"
#include "engine/audio/audio.hpp"
#include "engine/core/scene_assembly.hpp"
#include "engine/data/registry.hpp"
#include "engine/log/log.hpp"
#include "engine/physics/physics.hpp"
#include "engine/ui/ui.hpp"
#include "gameplay/baloon.hpp"
#include "gameplay/baloon_particle.hpp"
#include "gameplay/cloud.hpp"
#include "gameplay/finger_power.hpp"
#include "gameplay/level_manager.hpp"
#include "screens/sound_manager.hpp"
#include "testing/game_world.hpp"
#include "testing/heard_sounds.hpp"

namespace {

using engine::GameObject;
using engine::Vec3;
using game::Baloon;
using game::LevelManager;

using testing_support::HeardSounds;

struct Popping : ::testing::Test {
    testing_support::GameWorld game{"Level", 21};
    LevelManager& m = *LevelManager::levelManager.get();
    HeardSounds sounds;

    void SetUp() override {
        game::SoundManager::soundOn = 1;
        game.world().setAudio(&sounds);
        // No balloons of their own: each test places what it needs.
        game.world().scheduler().Stop(m, "SpawnBaloon");
        game.Frames(1);
        sounds.played.clear();
    }
    void TearDown() override { game.world().setAudio(nullptr); }

    GameObject& Place(int type, float x, float y) {
        auto& b = game.SpawnBaloon(type, {x, y, 0});
        b.GetComponent<Baloon>()->movingSpeed = 0;  // stays where the test put it
        return b;
    }
    // Lets the balloon take its shape (the group of the types without inner balloons goes).
    void Settle() { game.Frames(1); }
    // The controller picks a balloon's toy from its list: leaves it the toys that stand and play
    // an animation of their own, or those that fall.
    void KeepOnlyToys(bool withTheirOwnAnimation) {
        std::erase_if(m.listOfToys, [&](const engine::ObjectRef& t) {
            return (t->GetComponent<engine::Animator>() != nullptr) != withTheirOwnAnimation;
        });
    }
    void Tap(const GameObject& o) { game.Tap(o); }
    bool Heard(const std::string& name) const {
        return std::count(sounds.played.begin(), sounds.played.end(), name) > 0;
    }
    int BusyIn(const std::vector<engine::ObjectRef>& pool) const {
        int busy = 0;
        for (const auto& e : pool)
            busy += e->GetComponent<game::BaloonParticle>()->active ? 1 : 0;
        return busy;
    }
    // Whether a busy points text shows this.
    bool ShowsPoints(const std::string& text) const {
        for (const auto& e : m.addPointsAnimationsPool) {
            if (e->GetComponent<game::BaloonParticle>()->active &&
                e->child(0)->child(0)->GetComponent<engine::Text>()->text == text)
                return true;
        }
        return false;
    }
};

TEST_F(Popping, APlainBalloonScoresSoundsShowsItsPointAndGoesAfterATenthOfASecond) {
    auto& b = Place(game::kPlain, 0, 0);
    Settle();
    const auto ref = b.ref();
    Tap(*b.child(0));
    EXPECT_EQ(m.pointsScored, 1);
    EXPECT_EQ(m.pointsTextHolder->text, "1");
    EXPECT_TRUE(Heard("BaloonPop"));
    EXPECT_TRUE(ShowsPoints("+1"));
    EXPECT_EQ(BusyIn(m.baloonParticlesPool), 1);
    EXPECT_FALSE(b.child(0)->GetComponent<engine::Collider2D>()->enabled);

    // A second touch in that tenth of a second finds nothing to pop.
    game.Frames(2);
    Tap(*b.child(0));
    EXPECT_EQ(m.pointsScored, 1);
    EXPECT_TRUE(ref) << "still there until its removal";
    game.Seconds(0.1);
    EXPECT_FALSE(ref);
}

TEST_F(Popping, ScoresAreDoubledWhileDoublePointsLastButTheTextStillSaysOne) {
    auto& special = Place(game::kPlain, -300, 0);
    special.GetComponent<Baloon>()->baloonType = game::kDoublePoints;
    auto& plain = Place(game::kPlain, 300, 0);
    Settle();
    Tap(*special.child(0));
    EXPECT_EQ(m.pointsScored, 1) << "the double-points balloon scores at the old multiplier";
    EXPECT_TRUE(LevelManager::doublePointsActive);
    EXPECT_TRUE(m.doubleCoinsIndicator->activeSelf());
    game.Seconds(0.5);
    Tap(*plain.child(0));
    EXPECT_EQ(m.pointsScored, 3);
    EXPECT_TRUE(ShowsPoints("+1"));
    game.Seconds(static_cast<double>(m.doublePointsDuration));
    EXPECT_FALSE(LevelManager::doublePointsActive) << "the handlers end it each frame";
    EXPECT_FALSE(m.doubleCoinsIndicator->activeSelf());
}

TEST_F(Popping, AToyFallsWhiteWhenItsBalloonPopsAndIsCaughtForThree) {
    // Only toys without an animation of their own, so that this one falls.
    KeepOnlyToys(/*withTheirOwnAnimation=*/false);
    auto& b = Place(game::kToy, 0, 300);
    Settle();
    ASSERT_EQ(b.childCount(), 3);
    Tap(*b.child(0));
    EXPECT_EQ(m.pointsScored, 1);
    EXPECT_EQ(b.parent(), m.toysHolder.get());
    EXPECT_EQ(b.GetComponent<Baloon>()->movingSpeed, m.fallingSpeed);
    EXPECT_EQ(b.child(2)->child(0)->GetComponent<engine::Image>()->color,
              (engine::Color{1, 1, 1, 1}));
    game.Seconds(0.1);
    ASSERT_EQ(b.childCount(), 2) << "the body is gone; icon and toy remain";
    EXPECT_LT(b.localPosition().y, 300) << "falling";

    sounds.played.clear();
    const auto ref = b.ref();
    Tap(*b.child(1)->child(0));  // the toy picture, where its collider is
    EXPECT_EQ(m.pointsScored, 4);
    EXPECT_TRUE(Heard("ToyPop"));
    EXPECT_TRUE(ShowsPoints("+3"));
    game.Frames(1);
    EXPECT_FALSE(ref) << "a caught toy goes at the end of its frame";
}

TEST_F(Popping, AToyWithItsOwnAnimationStandsAndPlaysIt) {
    KeepOnlyToys(/*withTheirOwnAnimation=*/true);
    ASSERT_FALSE(m.listOfToys.empty());
    auto& b = Place(game::kToy, 0, 300);
    Settle();
    Tap(*b.child(0));
    EXPECT_EQ(b.GetComponent<Baloon>()->movingSpeed, 0.0f);
    EXPECT_EQ(b.child(2)->GetComponent<engine::Animator>()->state, "FallingObjectActive");
}

TEST_F(Popping, AToysFallPlaysOnTheToyItsBalloonHoldsWhenPoppedWhateverBecameOfTheFirst) {
    KeepOnlyToys(/*withTheirOwnAnimation=*/true);
    ASSERT_FALSE(m.listOfToys.empty());
    // Each change returns the animator that the pop must play.
    struct Case {
        const char* change;
        std::function<engine::Animator*(GameObject& b, GameObject& other)> apply;
    };
    const auto attach = [this](const engine::ObjectRef& toy, GameObject& b) {
        auto* copy = game.world().Instantiate(*toy.get(), &b);
        copy->setLocalScale({1, 1, 1});
        copy->setLocalPosition({0, 0, 0});
        return copy;
    };
    const Case cases[] = {
        {"none",
         [](GameObject& b, GameObject&) { return b.child(2)->GetComponent<engine::Animator>(); }},
        {"its animator replaced",
         [this](GameObject& b, GameObject&) {
             auto* toy = b.child(2);
             game.world().Destroy(toy->GetComponent<engine::Animator>());
             game.Frames(1);
             return toy->AddComponent<engine::Animator>();
         }},
        {"its toy replaced",
         [&](GameObject& b, GameObject&) {
             game.world().Destroy(b.child(2));
             game.Frames(2);
             return attach(m.listOfToys.back(), b)->GetComponent<engine::Animator>();
         }},
        {"the toy of another balloon given to it",
         [this](GameObject& b, GameObject& other) {
             game.world().Destroy(b.child(2));
             game.Frames(2);
             auto* toy = other.child(2);
             toy->SetParent(&b, false);
             return toy->GetComponent<engine::Animator>();
         }},
        {"a toy moved to another balloon and back",
         [](GameObject& b, GameObject& other) {
             auto* toy = b.child(2);
             toy->SetParent(&other, false);
             toy->SetParent(&b, false);
             return toy->GetComponent<engine::Animator>();
         }},
    };
    float x = -450;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        auto& b = Place(game::kToy, x, 300);
        auto& other = Place(game::kToy, x + 100, -300);
        x += 200;
        Settle();
        auto* animator = c.apply(b, other);
        ASSERT_NE(animator, nullptr);
        ASSERT_EQ(b.childCount(), 3);
        ASSERT_EQ(b.child(2)->GetComponent<engine::Animator>(), animator);
        // Popped as a blast pops what it reaches (a cloud drifting by cannot shield it).
        game.At("Main Camera").GetComponent<game::FingerPower>()->ClickOnBaloonWithoutRaycast(&b);
        EXPECT_EQ(b.parent(), m.toysHolder.get());
        EXPECT_EQ(b.GetComponent<Baloon>()->movingSpeed, 0.0f);
        EXPECT_EQ(animator->state, "FallingObjectActive");
        if (other.childCount() == 3) {
            EXPECT_NE(other.child(2)->GetComponent<engine::Animator>()->state,
                      "FallingObjectActive")
                << "the other balloon was not popped";
        }
    }
}

TEST_F(Popping, AToyWhoseOwnAnimationEndsOutOfSightIsRemoved) {
    // Where each toy's animation leaves it: the ball bounces about 2,200 units down, the rocket
    // launches about 2,600 up; popped at these heights neither reaches a removal zone.
    struct Case {
        const char* toy;
        float y;
    };
    const auto toys = m.listOfToys;
    for (const auto& c :
         {Case{"Toy_ball", 900}, Case{"Toy_ball", 860}, Case{"Toy_rocket", -1300}}) {
        SCOPED_TRACE(std::string(c.toy) + " at " + std::to_string(c.y));
        m.listOfToys.clear();
        for (const auto& t : toys)
            if (t->name() == c.toy) m.listOfToys.push_back(t);
        ASSERT_EQ(m.listOfToys.size(), 1u);
        auto& b = Place(game::kToy, 0, c.y);
        Settle();
        const auto root = b.ref();
        ASSERT_TRUE(root) << "still in the field";
        const int scored = m.pointsScored;
        // Popped the way a blast pops it: it may lie beyond the screen's edge.
        game.At("Main Camera").GetComponent<game::FingerPower>()->ClickOnBaloonWithoutRaycast(&b);
        game.Seconds(2);
        EXPECT_FALSE(root) << "at rest out of sight it must go, or a later blast scores it in "
                              "empty air";
        EXPECT_EQ(m.toysHolder->childCount(), 0);
        EXPECT_EQ(m.pointsScored, scored + 1);
    }
}

TEST_F(Popping, ABalloonWithInnerBalloonsSpreadsThemAndFreesThemAShortMomentLater) {
    auto& b = Place(game::kInnerBaloons, 0, 0);
    Settle();
    auto* container = b.child(1)->child(0);
    std::vector<engine::ObjectRef> inner;
    for (auto* c = container->firstChild(); c; c = c->nextSibling())
        inner.push_back(c->ref());
    ASSERT_EQ(inner.size(), 3u);

    // A touch on an inner balloon pops the balloon around it, not the inner one: it can't be
    // popped while inside its group.
    const auto root = b.ref();
    Tap(*inner[0]->child(0));
    EXPECT_EQ(m.pointsScored, 1);
    EXPECT_EQ(container->GetComponent<engine::Animator>()->state, "BaloonsSpread");
    game.Seconds(0.17);
    EXPECT_FALSE(root) << "the rest of the popped balloon goes when its balloons are freed";
    for (const auto& ref : inner) {
        ASSERT_TRUE(ref);
        EXPECT_EQ(ref->parent(), m.baloonsHolder.get());
        const float speed = ref->GetComponent<Baloon>()->movingSpeed;
        EXPECT_GE(speed, m.minBaloonSpeed);
        EXPECT_LE(speed, m.maxBaloonSpeed);
    }
    // Freed, they can be popped.
    const int before = m.pointsScored;
    Tap(*inner[2]->child(0));
    EXPECT_GT(m.pointsScored, before);
}

// One long frame (a hitch in the window, up to 1/3 s) can end the body's removal and the release
// together; the balloons are freed whichever of the two resumes first.
TEST_F(Popping, InnerBalloonsAreFreedWhenOneLongFrameEndsTheBodysRemovalAndTheRelease) {
    for (const double step : {0.17, 0.2, 0.25, 1.0 / 3.0}) {
        SCOPED_TRACE(step);
        auto& b = Place(game::kInnerBaloons, 0, 0);
        Settle();
        std::vector<engine::ObjectRef> inner;
        for (auto* c = b.child(1)->child(0)->firstChild(); c; c = c->nextSibling())
            inner.push_back(c->ref());
        const auto root = b.ref();
        const int scored = m.pointsScored;
        Tap(*b.child(0));
        ASSERT_EQ(m.pointsScored, scored + 1);
        game.dt = step;
        game.Frames(2);
        game.dt = 1.0 / 60.0;
        EXPECT_FALSE(root);
        for (const auto& ref : inner) {
            ASSERT_TRUE(ref);
            EXPECT_EQ(ref->parent(), m.baloonsHolder.get());
            EXPECT_GT(ref->GetComponent<Baloon>()->movingSpeed, 0.0f);
        }
        for (auto* c = m.baloonsHolder->firstChild(); c; c = c->nextSibling())
            game.world().Destroy(c);
        game.Frames(1);
    }
}

TEST_F(Popping, AFullPoolDropsRequestsUntilAnElementTurnsIdleByItsSequenceOrByData) {
    const auto& pool = m.bombParticlesPool;
    ASSERT_EQ(pool.size(), 4u);
    for (int i = 0; i < 5; ++i)
        m.PlayBombParticleOnPosition({static_cast<float>(10 * i), 0, 0});
    EXPECT_EQ(BusyIn(pool), 4) << "the fifth request is dropped";
    EXPECT_EQ(pool[3]->localPosition().x, 30) << "each request took the first idle element";

    // Data writes an element idle: the pool, found full a moment ago, gives it out again.
    const auto* type = engine::Registry::Global().Find("BaloonParticle");
    auto& second = *pool[1]->GetComponent<game::BaloonParticle>();
    struct NoRefs : engine::RefResolver {
        engine::GameObject* Resolve(const std::string&) const override { return nullptr; }
    };
    type->field("active")->load(second, false, NoRefs{});
    m.PlayBombParticleOnPosition({77, 0, 0});
    EXPECT_EQ(pool[1]->localPosition().x, 77);
    m.PlayBombParticleOnPosition({88, 0, 0});
    EXPECT_EQ(pool[1]->localPosition().x, 77) << "full again";

    // Their bursts end together; the next request takes the first element.
    game.Seconds(static_cast<double>(game::BaloonParticle::kBurstSeconds) + 0.1);
    EXPECT_EQ(BusyIn(pool), 0);
    m.PlayBombParticleOnPosition({99, 0, 0});
    EXPECT_EQ(pool[0]->localPosition().x, 99);
}

TEST_F(Popping, ClockBalloonsMoveTheCountdownAndScoreNothing) {
    struct Case {
        int type;
        const char* sound;
        float change;
        const std::vector<engine::ObjectRef>* pool;
    };
    for (const auto& c : {Case{game::kAddTime, "PlusSec", 5, &m.addTimeAnimationsPool},
                          Case{game::kLoseTime, "MinusSec", -5, &m.loseTimeAnimationsPool}}) {
        m.timer->minutes = 0;
        m.timer->seconds = 30;
        auto& b = Place(c.type, 0, 0);
        Settle();
        const float before = m.timer->minutes * 60 + m.timer->seconds;
        Tap(*b.child(0));
        EXPECT_EQ(m.pointsScored, 0);
        EXPECT_TRUE(Heard(c.sound));
        EXPECT_EQ(BusyIn(*c.pool), 1);
        // The countdown may also have taken its next whole second in that frame.
        const float moved = m.timer->minutes * 60 + m.timer->seconds - before;
        EXPECT_TRUE(moved == c.change || moved == c.change - 1) << c.sound << " moved " << moved;
        game.Seconds(0.5);
    }
}

TEST_F(Popping, ABombPopsWhatIsWithinItsReachAndOnlyThat) {
    auto& bomb = Place(game::kBomb, 0, 0);
    auto& near = Place(game::kPlain, 100, 0);
    auto& edge = Place(game::kPlain, 0, -499);
    auto& out = Place(game::kPlain, 300, 400);  // exactly 500 away
    Settle();
    const auto bombRef = bomb.ref(), nearRef = near.ref(), edgeRef = edge.ref(), outRef = out.ref();
    Tap(*bomb.child(0));
    EXPECT_TRUE(Heard("BombSound"));
    EXPECT_EQ(m.gamePanel->GetComponent<engine::Animator>()->state, "Bomb");
    EXPECT_EQ(m.pointsScored, 2) << "the bomb scores nothing; two balloons in reach";
    EXPECT_EQ(BusyIn(m.bombParticlesPool), 1);
    game.Frames(1);
    EXPECT_FALSE(bombRef) << "the bomb goes at the end of its frame";
    game.Seconds(0.1);
    EXPECT_FALSE(nearRef);
    EXPECT_FALSE(edgeRef);
    EXPECT_TRUE(outRef) << "at exactly 500 a balloon is out of reach";
}

// The reach's edge, float by float: a balloon or a bomb is within it exactly when the root of its
// squared distance (in floats) is below 500, whichever way the blast's scans get to that answer.
TEST_F(Popping, TheReachEndsWhereTheRootOfTheSquaredDistanceReaches500) {
    const float below = std::nextafter(500.0f, 0.0f);
    const float above = std::nextafter(500.0f, 1000.0f);
    struct Case {
        float x, y;
        bool within;
    };
    const Case cases[] = {
        {below, 0, true},
        {500, 0, false},
        {0, -below, true},
        {0, -500, false},
        {-above, 0, false},
        // Squared distances a hair either side of 250,000, where the root rounds to 500 or not.
        {353.553375f, 353.553375f, true},
        {353.553406f, 353.553406f, false},
        {-353.553375f, 353.553406f, false},  // 250,000 to the last bit
        {-353.553436f, -353.553406f, false},
        // A unit in and out, and a hair around either.
        {499, 0, true},
        {std::nextafter(499.0f, 1000.0f), 0, true},
        {0, 501, false},
        {0, std::nextafter(501.0f, 0.0f), false},
    };
    for (const auto& c : cases) {
        const float dx = c.x, dy = c.y;
        ASSERT_EQ(std::sqrt(dx * dx + dy * dy) < 500.0f, c.within) << c.x << " " << c.y;
        for (const int type : {game::kPlain, game::kBomb}) {
            SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.y) +
                         (type == game::kBomb ? ", a bomb" : ", a balloon"));
            // Only the two of them on the field: whatever the last case left, or came since, goes.
            for (auto* holder : {m.baloonsHolder.get(), m.toysHolder.get()}) {
                for (auto* o = holder->firstChild(); o; o = o->nextSibling())
                    game.world().Destroy(o);
            }
            game.Frames(1);
            auto& bomb = Place(game::kBomb, 0, 0);
            auto& thing = Place(type, c.x, c.y);
            Settle();
            const auto thingRef = thing.ref();
            const int before = m.pointsScored;
            Tap(*bomb.child(0));
            game.Seconds(0.2);
            // A bomb in reach goes off with the first one (and scores nothing); a balloon pops.
            EXPECT_EQ(!thingRef, c.within);
            EXPECT_EQ(m.pointsScored - before, type == game::kPlain && c.within ? 1 : 0);
        }
    }
}

TEST_F(Popping, BombsInReachJoinTheBlastAndABombOnlyReachedThroughThemSurvives) {
    auto& a = Place(game::kBomb, -400, 0);
    auto& b = Place(game::kBomb, 0, 0);
    auto& c = Place(game::kBomb, 400, 0);
    auto& toy = Place(game::kToy, 300, 300);  // within reach of b only, still holding its body
    Settle();
    const auto aRef = a.ref(), bRef = b.ref(), cRef = c.ref();
    Tap(*a.child(0));
    EXPECT_EQ(m.pointsScored, 1) << "the toy balloon scores 1 and drops its toy";
    EXPECT_EQ(toy.parent(), m.toysHolder.get());
    game.Frames(1);
    EXPECT_FALSE(aRef);
    EXPECT_FALSE(bRef) << "b was within reach of a and went off with it";
    EXPECT_TRUE(cRef) << "c is only within reach of b: collected, burst, survives";
    EXPECT_EQ(BusyIn(m.bombParticlesPool), 2);
}

TEST_F(Popping, EachBombUnderTheFingerPopsWhatItReachesAgainAndEachThingGoesOnce) {
    // Two bombs on one spot: both are under the finger, each goes off and reaches the other and
    // everything around them.
    Place(game::kBomb, 0, 0);
    auto& top = Place(game::kBomb, 0, 0);
    std::vector<engine::ObjectRef> plain;
    for (const float x : {-300.0f, 300.0f, 0.0f})
        plain.push_back(Place(game::kPlain, x, x == 0 ? 350.0f : 0.0f).ref());
    auto& toy = Place(game::kToy, 250, -300);
    const auto outRef = Place(game::kPlain, 0, -700).ref();
    Settle();
    const auto body = toy.child(0)->ref();
    auto& handler = *game.At("Main Camera").GetComponent<game::FingerPower>();
    Tap(*top.child(0));
    EXPECT_EQ(m.pointsScored, 8) << "three balloons and the toy's balloon, twice";
    EXPECT_EQ(m.pointsTextHolder->text, "8");
    EXPECT_EQ(game.world().scheduler().CountRunning(handler, "DestroyObjectAfterDelay"), 6u)
        << "the two bombs, three balloons and the toy's body, each once";
    game.Seconds(0.1);
    for (const auto& ref : plain)
        EXPECT_FALSE(ref);
    EXPECT_FALSE(body);
    EXPECT_EQ(toy.childCount(), 2) << "the toy is left to fall";
    EXPECT_TRUE(outRef);
    EXPECT_EQ(game.world().scheduler().CountRunning(handler, "DestroyObjectAfterDelay"), 0u);

    // The next touch starts its removals afresh: the bomb's, the balloon's and the falling toy's.
    const auto toyRef = toy.ref();
    auto& again = Place(game::kBomb, 0, 0);
    const auto nextRef = Place(game::kPlain, 200, 0).ref();
    Settle();
    Tap(*again.child(0));
    EXPECT_EQ(game.world().scheduler().CountRunning(handler, "DestroyObjectAfterDelay"), 3u);
    game.Seconds(0.1);
    EXPECT_FALSE(nextRef);
    EXPECT_FALSE(toyRef);
}

TEST_F(Popping, ToysReachedByEachBombUnderTheFingerStandAsOneFallStartedThemAndSayEachPop) {
    KeepOnlyToys(/*withTheirOwnAnimation=*/true);
    ASSERT_FALSE(m.listOfToys.empty());
    std::vector<std::string> log;
    game.world().log().sink = [&log](const std::string& line) { log.push_back(line); };
    Place(game::kBomb, 0, 0);
    auto& top = Place(game::kBomb, 0, 0);
    auto& falling = Place(game::kToy, 200, 100);
    auto& stateless = Place(game::kToy, -200, 100);
    Settle();
    // The second toy's animation lost its fall: every Play of it says so.
    stateless.child(2)->GetComponent<engine::Animator>()->states = {"Idle"};
    // Held where the touch leaves it: the frame's animation step would move it on.
    auto& toy = *falling.child(2);
    auto* animator = toy.GetComponent<engine::Animator>();
    animator->enabled = false;
    Tap(*top.child(0));
    game.world().log().sink = nullptr;

    auto count = [&log](const std::string& line) {
        return std::count(log.begin(), log.end(), line);
    };
    EXPECT_EQ(count("Samo balon kod igrackice"), 4) << "two toys, each reached by both bombs";
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& l) {
                                return l.find("has no state FallingObjectActive") !=
                                       std::string::npos;
                            }),
              2);
    // The falling toy stands where a fall started once leaves it: starting it again moves nothing.
    EXPECT_EQ(animator->state, "FallingObjectActive");
    EXPECT_EQ(animator->normalizedTime, 0.0f);
    std::vector<std::pair<Vec3, Vec3>> pose;
    for (auto* o = &toy; o; o = o == &toy ? toy.firstChild() : o->nextSibling())
        pose.emplace_back(o->localPosition(), o->localScale());
    animator->Play("FallingObjectActive", 0, 0);
    std::size_t i = 0;
    for (auto* o = &toy; o; o = o == &toy ? toy.firstChild() : o->nextSibling(), ++i) {
        ASSERT_LT(i, pose.size());
        EXPECT_EQ(o->localPosition().x, pose[i].first.x) << o->name();
        EXPECT_EQ(o->localPosition().y, pose[i].first.y) << o->name();
        EXPECT_EQ(o->localScale().x, pose[i].second.x) << o->name();
        EXPECT_EQ(o->localScale().y, pose[i].second.y) << o->name();
    }
    EXPECT_EQ(falling.GetComponent<Baloon>()->movingSpeed, 0.0f);
    EXPECT_EQ(m.pointsScored, 4);
}

TEST_F(Popping, AFallingToyInReachOfABlastScoresThree) {
    auto& toy = Place(game::kToy, 0, 200);
    Settle();
    Tap(*toy.child(0));
    game.Seconds(0.1);
    ASSERT_EQ(toy.childCount(), 2);
    auto& bomb = Place(game::kBomb, toy.localPosition().x + 100, toy.localPosition().y);
    Settle();
    const int before = m.pointsScored;
    Tap(*bomb.child(0));
    EXPECT_EQ(m.pointsScored, before + 3);
}

TEST_F(Popping, ACloudFirstUnderTheFingerShieldsTheBalloonBehindIt) {
    auto& cloud = game.At("Canvas/GamePanel/FrontClouds/Cloud1");
    cloud.GetComponent<game::CloudDrift>()->speed = 0;
    auto& b = Place(game::kPlain, cloud.localPosition().x, cloud.localPosition().y);
    Settle();
    Tap(cloud);
    EXPECT_EQ(m.pointsScored, 0);
    // Away from the cloud the same balloon pops.
    b.setLocalPosition({cloud.localPosition().x, cloud.localPosition().y - 400, 0});
    game.Frames(2);
    Tap(*b.child(0));
    EXPECT_EQ(m.pointsScored, 1);
}

TEST_F(Popping, TwoFingersOnOneBalloonInOneFramePopItOnce) {
    auto& b = Place(game::kPlain, 0, 0);
    Settle();
    game.TouchObject(*b.child(0), 0);
    game.TouchObject(*b.child(0), 1);
    game.Frames(1);
    EXPECT_EQ(m.pointsScored, 1);
}

TEST_F(Popping, AFingerThatStaysDownPopsOnlyWhereItLanded) {
    auto& b = Place(game::kPlain, 0, 0);
    auto& later = Place(game::kPlain, 0, -600);
    Settle();
    game.TouchObject(*b.child(0));
    game.Frames(1);
    later.setLocalPosition(b.localPosition());
    game.Frames(30);
    EXPECT_EQ(m.pointsScored, 1);
}

TEST_F(Popping, OnlyTheHandlersForPresentTouchesLook) {
    // Four fingers down, the fourth landing this frame: only FingerPower3 handles it.
    auto& b = Place(game::kPlain, 0, 0);
    Settle();
    for (int i = 0; i < 3; ++i)
        game.TouchScreen({5.0f + static_cast<float>(i), 5}, i);
    game.Frames(1);
    game.TouchObject(*b.child(0), 3);
    game.Frames(1);
    EXPECT_EQ(m.pointsScored, 1);
    // A touch index beyond the ten fingers and a touch off the screen do nothing.
    auto& other = Place(game::kPlain, 200, 0);
    Settle();
    game.TouchScreen({-500, -500}, 5);
    game.world().input().QueueTouchDown(12, {540, 960});
    game.Frames(1);
    EXPECT_EQ(m.pointsScored, 1);
    (void)other;
}

TEST_F(Popping, TouchesPopNothingWhileTheGameIsPausedOrOver) {
    auto& b = Place(game::kPlain, 0, 0);
    Settle();
    for (bool* flag : {&LevelManager::gamePaused, &LevelManager::gameOver}) {
        *flag = true;
        Tap(*b.child(0));
        EXPECT_EQ(m.pointsScored, 0);
        *flag = false;
        game.Frames(1);
    }
}

TEST_F(Popping, MissingPartsStopAPopWithoutHarmingTheNextFrame) {
    // Floating texts without their label, a balloon without its Baloon component.
    for (const auto& e : m.addPointsAnimationsPool)
        engine::SceneAssembly::FreeNow(game.world(), *e->child(0)->child(0));
    auto& broken = Place(game::kPlain, -300, 0);
    game.world().Destroy(broken.GetComponent<Baloon>());
    auto& fine = Place(game::kPlain, 300, 0);
    Settle();
    Tap(*broken.child(0));
    game.Frames(1);
    Tap(*fine.child(0));
    EXPECT_EQ(m.pointsScored, 1);
    game.Seconds(1);
}

TEST_F(Popping, SingleHitModeDisablesWhatItHitsAndDropsAToyFromItsPlace) {
    auto& handler = *game.At("Main Camera").GetComponent<game::FingerPower>();
    handler.pierce = false;
    auto& cloud = game.At("Canvas/GamePanel/FrontClouds/Cloud1");
    cloud.GetComponent<game::CloudDrift>()->speed = 0;
    auto& b = Place(game::kPlain, cloud.localPosition().x, cloud.localPosition().y);
    Settle();
    Tap(cloud);
    EXPECT_EQ(m.pointsScored, 0);
    EXPECT_FALSE(cloud.GetComponent<engine::Collider2D>()->enabled);
    game.Frames(1);
    Tap(cloud);
    EXPECT_EQ(m.pointsScored, 1) << "the next touch reaches what lay under the cloud";
    (void)b;

    m.listOfToys.resize(1);  // the teddy: no animation of its own
    auto& toy = Place(game::kToy, 0, -500);
    Settle();
    Tap(*toy.child(0));
    EXPECT_EQ(m.pointsScored, 2);
    EXPECT_EQ(toy.GetComponent<Baloon>()->movingSpeed, m.fallingSpeed);
    game.Seconds(0.1);
    EXPECT_EQ(toy.childCount(), 2);
    Tap(*toy.child(1)->child(0));
    EXPECT_EQ(m.pointsScored, 5);
}

}  // namespace
