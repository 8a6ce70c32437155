// Point queries (what a finger touches) and trigger zones (what leaves the screen).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "engine/core/world.hpp"
#include "engine/data/engine_types.hpp"
#include "engine/data/registry.hpp"
#include "engine/physics/physics.hpp"

namespace {

using engine::BoxCollider2D;
using engine::CircleCollider2D;
using engine::Collider2D;
using engine::GameObject;
using engine::Vec2;
using engine::Vec3;
using Lines = std::vector<std::string>;

Lines& Touched() {
    static Lines lines;
    return lines;
}

// Notes "<own object> touched <other object>" for each trigger enter it hears.
class Toucher : public engine::Component {
  public:
    void OnTriggerEnter2D(Collider2D& other) override {
        Touched().push_back(gameObject().name() + " touched " + other.gameObject().name());
    }
};

struct Physics : ::testing::Test {
    static constexpr double kStep = 0.125;

    Physics() {
        static const bool registered = [] {
            engine::RegisterEngineTypes(engine::Registry::Global());
            engine::TypeBuilder<Toucher>(engine::Registry::Global(), "Toucher");
            return true;
        }();
        (void)registered;
        Touched().clear();
    }

    static GameObject* Boxed(engine::World& w, const std::string& name, Vec3 at,
                             GameObject* parent = nullptr) {
        auto* o = w.CreateObject(name, parent);
        o->setLocalPosition(at);
        o->AddComponent<BoxCollider2D>();
        return o;
    }
    static std::vector<std::string> HitNames(engine::World& w, Vec2 point) {
        std::vector<std::string> names;
        for (auto* c : w.physics().OverlapPointAll(point))
            names.push_back(c->gameObject().name());
        return names;
    }

    engine::World world;
};

TEST_F(Physics, PointQueriesHitShapesWhereTheirObjectsAreDrawn) {
    enum class Shape { Box, Circle };
    struct Case {
        const char* what;
        Shape shape;
        Vec3 parentPosition, parentScale;
        Vec3 local;
        Vec2 size;  // a box's size; x is a circle's radius
        Vec2 offset;
        Vec2 point;
        bool hit;
    };
    const Vec3 o{0, 0, 0}, unit{1, 1, 1};
    const Case cases[] = {
        {"inside a box", Shape::Box, o, unit, o, {2, 1}, {}, {0.9f, 0.4f}, true},
        {"past a box's side", Shape::Box, o, unit, o, {2, 1}, {}, {1.1f, 0}, false},
        {"past a box's top", Shape::Box, o, unit, o, {2, 1}, {}, {0, 0.6f}, false},
        {"an offset box", Shape::Box, o, unit, o, {1, 1}, {1, 0}, {1.4f, 0}, true},
        {"where an offset box was", Shape::Box, o, unit, o, {1, 1}, {1, 0}, {-0.4f, 0}, false},
        {"a box under a moved, doubled parent",
         Shape::Box,
         {10, 0, 0},
         {2, 2, 1},
         {1, 0, 0},
         {1, 1},
         {},
         {12.9f, 0.9f},
         true},
        {"beside that box",
         Shape::Box,
         {10, 0, 0},
         {2, 2, 1},
         {1, 0, 0},
         {1, 1},
         {},
         {13.1f, 0},
         false},
        {"an offset box under a mirrored parent",
         Shape::Box,
         o,
         {-2, 1, 1},
         o,
         {1, 1},
         {1, 0},
         {-2, 0},
         true},
        {"the unmirrored side", Shape::Box, o, {-2, 1, 1}, o, {1, 1}, {1, 0}, {2, 0}, false},
        {"inside a circle", Shape::Circle, o, unit, o, {0.5f, 0}, {}, {0.3f, 0.3f}, true},
        {"a circle's bounding corner",
         Shape::Circle,
         o,
         unit,
         o,
         {0.5f, 0},
         {},
         {0.4f, 0.4f},
         false},
        {"a circle under a tripled parent",
         Shape::Circle,
         {0, 5, 0},
         {3, 3, 1},
         o,
         {0.5f, 0},
         {},
         {1.4f, 5},
         true},
        {"beside that circle",
         Shape::Circle,
         {0, 5, 0},
         {3, 3, 1},
         o,
         {0.5f, 0},
         {},
         {1.6f, 5},
         false},
        {"an offset circle under a scaled parent",
         Shape::Circle,
         o,
         {2, 2, 1},
         {1, 0, 0},
         {0.5f, 0},
         {0, 1},
         {2, 2.9f},
         true},
    };
    for (const auto& c : cases) {
        engine::World w;
        auto* parent = w.CreateObject("Parent");
        parent->setLocalPosition(c.parentPosition);
        parent->setLocalScale(c.parentScale);
        auto* object = w.CreateObject("Shape", parent);
        object->setLocalPosition(c.local);
        Collider2D* collider = nullptr;
        if (c.shape == Shape::Box) {
            auto* box = object->AddComponent<BoxCollider2D>();
            box->size = c.size;
            collider = box;
        } else {
            auto* circle = object->AddComponent<CircleCollider2D>();
            circle->radius = c.size.x;
            collider = circle;
        }
        collider->offset = c.offset;
        w.RunFrame(kStep);
        EXPECT_EQ(w.physics().OverlapPoint(c.point), c.hit ? collider : nullptr) << c.what;
        EXPECT_EQ(w.physics().OverlapPointAll(c.point).size(), c.hit ? 1u : 0u) << c.what;
    }
}

TEST_F(Physics, DisabledCollidersAndInactiveObjectsAreNotHit) {
    struct Case {
        const char* what;
        std::function<void(engine::World&, GameObject& parent, GameObject& object)> hide;
    };
    const Case cases[] = {
        {"collider disabled",
         [](auto&, auto&, auto& o) { o.template GetComponent<Collider2D>()->enabled = false; }},
        {"object deactivated", [](auto&, auto&, auto& o) { o.SetActive(false); }},
        {"parent deactivated", [](auto&, auto& p, auto&) { p.SetActive(false); }},
        {"collider destroyed",
         [](auto& w, auto&, auto& o) { w.Destroy(o.template GetComponent<Collider2D>()); }},
        {"object destroyed", [](auto& w, auto&, auto& o) { w.Destroy(&o); }},
    };
    for (const auto& c : cases) {
        for (const bool stepFirst : {true, false}) {
            engine::World w;
            auto* parent = w.CreateObject("Parent");
            auto* object = Boxed(w, "Hidden", {0, 0, 0}, parent);
            auto* other = Boxed(w, "Other", {5, 0, 0});
            // Hidden after the shapes were synced, or before they ever were.
            if (stepFirst) w.RunFrame(kStep);
            c.hide(w, *parent, *object);
            w.RunFrame(kStep);
            EXPECT_EQ(w.physics().OverlapPoint({0, 0}), nullptr) << c.what;
            EXPECT_EQ(w.physics().OverlapPoint({5, 0}), other->GetComponent<Collider2D>())
                << c.what;
        }
    }

    // A template is never hit, nor is it after being copied; its copy is.
    auto* proto = Boxed(world, "Proto", {0, 0, 0}, &world.templateRoot());
    world.RunFrame(kStep);
    EXPECT_EQ(world.physics().OverlapPoint({0, 0}), nullptr);
    auto* copy = world.Instantiate(*proto, Vec3{0, 0, 0});
    world.RunFrame(kStep);
    EXPECT_EQ(HitNames(world, {0, 0}), (std::vector<std::string>{"Proto"}));
    EXPECT_EQ(world.physics().OverlapPoint({0, 0}), copy->GetComponent<Collider2D>());
}

TEST_F(Physics, HitsComeFrontToBackInDrawOrder) {
    // Made in hierarchy order, so that creation order would give the wrong answer.
    Boxed(world, "Back", {0, 0, 0});
    auto* middle = Boxed(world, "Middle", {0, 0, 0});
    Boxed(world, "MiddleChild", {0, 0, 0}, middle);
    Boxed(world, "MiddleGrandchild", {0, 0, 0}, middle->child(0));
    Boxed(world, "MiddleChild2", {0, 0, 0}, middle);
    auto* front = Boxed(world, "Front", {0, 0, 0});
    world.RunFrame(kStep);
    EXPECT_EQ(HitNames(world, {0, 0}),
              (std::vector<std::string>{"Front", "MiddleChild2", "MiddleGrandchild", "MiddleChild",
                                        "Middle", "Back"}));
    EXPECT_EQ(world.physics().OverlapPoint({0, 0}), front->GetComponent<Collider2D>());

    // Moving to the first place puts an object behind all the others from the next step.
    front->SetAsFirstSibling();
    middle->child(1)->SetAsFirstSibling();
    world.RunFrame(kStep);
    EXPECT_EQ(HitNames(world, {0, 0}),
              (std::vector<std::string>{"MiddleGrandchild", "MiddleChild", "MiddleChild2", "Middle",
                                        "Back", "Front"}));
}

TEST_F(Physics, ACopyOfALiveColliderIsHitWhereItsOriginalWasUntilTheNextStep) {
    auto* original = Boxed(world, "Original", {0, 0, 0});
    Boxed(world, "Front", {0, 0, 0});
    world.RunFrame(kStep);
    auto* copy = world.Instantiate(*original, Vec3{5, 0, 0});
    const auto* shape = copy->GetComponent<Collider2D>();
    EXPECT_FLOAT_EQ(shape->minX(), -0.5f);
    EXPECT_FLOAT_EQ(shape->maxY(), 0.5f);
    EXPECT_TRUE(shape->Overlaps(*original->GetComponent<Collider2D>()));
    // Drawn where its original was, and after it among equals.
    EXPECT_EQ(HitNames(world, {0, 0}), (std::vector<std::string>{"Front", "Original", "Original"}));
    EXPECT_EQ(HitNames(world, {5, 0}), (std::vector<std::string>{}));
    world.RunFrame(kStep);
    EXPECT_FLOAT_EQ(shape->minX(), 4.5f);
    EXPECT_FALSE(shape->Overlaps(*original->GetComponent<Collider2D>()));
    EXPECT_EQ(HitNames(world, {0, 0}), (std::vector<std::string>{"Front", "Original"}));
    EXPECT_EQ(world.physics().OverlapPoint({5, 0}), shape);
}

// The drawing order from a full walk of the hierarchy: every active object, depth first.
void DrawingOrder(const GameObject& holder, std::vector<const GameObject*>& out) {
    for (auto* c = holder.firstChild(); c; c = c->nextSibling()) {
        if (!c->activeInHierarchy()) continue;
        out.push_back(c);
        DrawingOrder(*c, out);
    }
}

// What every object says about the colliders below it: its own and its children's counts add up,
// and the children it lists as carrying colliders are exactly those, in sibling order.
std::string CountsWrong(const GameObject& object) {
    int sum = object.colliderCount();
    std::vector<const GameObject*> carrying, listed;
    for (auto* c = object.firstChild(); c; c = c->nextSibling()) {
        if (auto wrong = CountsWrong(*c); !wrong.empty()) return wrong;
        sum += c->subtreeColliderCount();
        if (c->subtreeColliderCount() > 0) carrying.push_back(c);
    }
    for (auto* c = object.firstColliderChild(); c; c = c->nextColliderSibling())
        listed.push_back(c);
    if (sum != object.subtreeColliderCount()) return object.name() + ": count";
    if (carrying != listed) return object.name() + ": children with colliders";
    return {};
}

TEST_F(Physics, HitOrderFollowsTheHierarchyThroughMovesCopiesAndDestroys) {
    // Seeded changes to a small tree where every shape covers the origin; after each frame the
    // hits must come in the order a full walk of the hierarchy gives, front to back, with the
    // colliders of one object in the order they were added.
    std::mt19937 rng(7);
    auto pick = [&rng](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    std::vector<GameObject*> objects;
    int made = 0;
    auto make = [&](GameObject* parent) {
        auto* o = world.CreateObject("O" + std::to_string(made++), parent);
        objects.push_back(o);
        return o;
    };
    for (int i = 0; i < 12; ++i) {
        auto* o = make(objects.empty() || pick(3) == 0 ? nullptr : objects[pick(objects.size())]);
        if (pick(2) == 0) o->AddComponent<BoxCollider2D>();
    }
    const std::vector<std::function<void(GameObject&)>> changes = {
        [&](GameObject& o) { o.AddComponent<BoxCollider2D>(); },
        [&](GameObject& o) {
            if (auto* c = o.GetComponent<Collider2D>()) world.Destroy(c);
        },
        [&](GameObject& o) { o.SetParent(pick(4) == 0 ? nullptr : objects[pick(objects.size())]); },
        [&](GameObject& o) { o.SetAsFirstSibling(); },
        [&](GameObject& o) { o.SetAsLastSibling(); },
        [&](GameObject& o) { o.SetActive(!o.activeSelf()); },
        [&](GameObject& o) { make(&o); },
        [&](GameObject& o) {
            auto* copy = world.Instantiate(o, o.parent());
            objects.push_back(copy);
        },
        [&](GameObject& o) {
            world.Destroy(&o);
            std::erase_if(objects, [&o](GameObject* x) { return x == &o || x->IsChildOf(&o); });
        },
    };
    for (int step = 0; step < 400 && !objects.empty(); ++step) {
        const std::size_t change = pick(changes.size());
        changes[change](*objects[pick(objects.size())]);
        if (objects.empty()) make(nullptr);
        world.RunFrame(kStep);

        std::vector<const GameObject*> order;
        DrawingOrder(world.sceneRoot(), order);
        std::vector<const Collider2D*> expected;
        for (auto at = order.rbegin(); at != order.rend(); ++at) {
            for (const auto& c : (*at)->components()) {
                auto* collider = engine::ComponentCast<Collider2D>(c.get());
                if (collider && !collider->destroyed()) expected.push_back(collider);
            }
        }
        const auto hits = world.physics().OverlapPointAll({0, 0});
        ASSERT_EQ(std::vector<const Collider2D*>(hits.begin(), hits.end()), expected)
            << "after change " << change << " at step " << step;
        ASSERT_EQ(CountsWrong(world.sceneRoot()), "") << "after change " << change;
    }
}

// How many still shapes stand around the changing ones: none, and enough that the step's walk
// keeps its trail of the objects it passed (a large scene's path through memory); and whether
// most of the crowd goes halfway through, from all over the step's lists (and its trail).
struct Crowd {
    int shapes;
    bool thinsOut;
};

void PrintTo(const Crowd& crowd, std::ostream* out) {
    *out << crowd.shapes << " shapes" << (crowd.thinsOut ? ", thinning out" : "");
}

struct PhysicsInACrowd : Physics, ::testing::WithParamInterface<Crowd> {};

INSTANTIATE_TEST_SUITE_P(Crowds, PhysicsInACrowd,
                         ::testing::Values(Crowd{0, false}, Crowd{5000, false}, Crowd{5000, true}));

TEST_P(PhysicsInACrowd, CollidersFollowTheirObjectsThroughMovesReparentsAndActivations) {
    // Seeded frames of moves, scalings, reparenting (keeping the world place or not), copies
    // under the scene's end and under other objects, objects kept across loads, activations and
    // destroys, a few at a time, in a tree of shapes large enough to cover the origin wherever
    // they go. After each frame every live collider sits where its object's own transform puts
    // it (moved ancestors included), one under an inactive object keeps the shape it had, and
    // the hits come in drawing order: the scene's, then the kept objects'.
    std::mt19937 rng(11);
    // The crowd: still shapes over the origin in two holders, before and after the others.
    std::vector<GameObject*> crowded;
    auto crowd = [&](const char* name) {
        auto* holder = world.CreateObject(name);
        for (int i = 0; i < GetParam().shapes / 2; ++i) {
            crowded.push_back(world.CreateObject("C", holder));
            crowded.back()->AddComponent<BoxCollider2D>()->size = {1000, 1000};
        }
    };
    crowd("Crowd before");
    auto pick = [&rng](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    auto number = [&](float low, float high) {
        return low + (high - low) * static_cast<float>(rng() % 1000) / 1000.0f;
    };
    auto place = [&] { return Vec3{number(-4, 4), number(-4, 4), 0}; };
    auto scale = [&] {
        return Vec3{number(0.5f, 2) * (pick(4) == 0 ? -1 : 1), number(0.5f, 2), 1};
    };
    auto shape = [&](GameObject& o) {
        auto* box = o.AddComponent<BoxCollider2D>();
        box->size = {1000, 1000};
        box->offset = {number(-1, 1), number(-1, 1)};
    };
    auto* balloon = world.CreateObject("Balloon", &world.templateRoot());
    shape(*world.CreateObject("Body", balloon));
    std::vector<GameObject*> objects;
    int made = 0;
    auto make = [&](GameObject* parent) {
        auto* o = world.CreateObject("O" + std::to_string(made++), parent);
        o->setLocalPosition(place());
        objects.push_back(o);
        return o;
    };
    for (int i = 0; i < 16; ++i) {
        auto* o = make(objects.empty() || pick(3) == 0 ? nullptr : objects[pick(objects.size())]);
        if (pick(2) == 0) shape(*o);
    }
    crowd("Crowd after");
    auto adopt = [&](GameObject* copy) {
        std::vector<GameObject*> stack{copy};
        while (!stack.empty()) {
            auto* o = stack.back();
            stack.pop_back();
            objects.push_back(o);
            for (auto* c = o->firstChild(); c; c = c->nextSibling())
                stack.push_back(c);
        }
    };
    const std::vector<std::function<void(GameObject&)>> changes = {
        [&](GameObject& o) { o.setLocalPosition(place()); },
        [&](GameObject& o) { o.setLocalPosition(place()); },
        [&](GameObject& o) { o.setLocalScale(scale()); },
        [&](GameObject& o) { o.setPosition(place()); },
        [&](GameObject& o) {
            o.SetParent(pick(4) == 0 ? nullptr : objects[pick(objects.size())], pick(2) == 0);
        },
        [&](GameObject& o) { o.SetActive(!o.activeSelf()); },
        [&](GameObject& o) { o.SetAsFirstSibling(); },
        [&](GameObject&) { adopt(world.Instantiate(*balloon, place())); },
        [&](GameObject& o) { adopt(world.Instantiate(o, o.parent())); },
        [&](GameObject& o) { world.DontDestroyOnLoad(&o); },
        [&](GameObject& o) { shape(o); },
        [&](GameObject& o) {
            if (auto* c = o.GetComponent<Collider2D>()) world.Destroy(c);
        },
        [&](GameObject& o) { make(&o); },
        [&](GameObject& o) {
            world.Destroy(&o);
            std::erase_if(objects, [&o](GameObject* x) { return x == &o || x->IsChildOf(&o); });
        },
    };
    std::map<std::uint64_t, engine::Bounds2D> lastShapes;  // by collider serial
    for (int step = 0; step < 400; ++step) {
        const std::size_t count = 1 + pick(3);
        std::string done;
        for (std::size_t k = 0; k < count && !objects.empty(); ++k) {
            const std::size_t change = pick(changes.size());
            done += " " + std::to_string(change);
            changes[change](*objects[pick(objects.size())]);
        }
        if (objects.empty()) make(nullptr);
        if (step == 200 && GetParam().thinsOut) {
            // Every other one of most of the crowd, so that those left move around in the lists.
            for (std::size_t i = 0; i + 200 < crowded.size(); i += 2)
                world.Destroy(crowded[i]);
        }
        world.RunFrame(kStep);

        std::vector<const GameObject*> order;
        DrawingOrder(world.sceneRoot(), order);
        DrawingOrder(world.keptRoot(), order);
        std::vector<const Collider2D*> expected;
        for (auto at = order.rbegin(); at != order.rend(); ++at) {
            const Vec3 at3 = (*at)->position(), s = (*at)->lossyScale();
            for (const auto& c : (*at)->components()) {
                auto* box = engine::ComponentCast<BoxCollider2D>(c.get());
                if (!box || box->destroyed()) continue;
                expected.push_back(box);
                const float cx = at3.x + box->offset.x * s.x, cy = at3.y + box->offset.y * s.y;
                const float hx = std::fabs(box->size.x * s.x) / 2,
                            hy = std::fabs(box->size.y * s.y) / 2;
                const auto b = box->bounds();
                const float tolerance = 0.01f;
                ASSERT_NEAR(b.minX, cx - hx, tolerance) << (*at)->name() << " after" << done;
                ASSERT_NEAR(b.maxX, cx + hx, tolerance) << (*at)->name() << " after" << done;
                ASSERT_NEAR(b.minY, cy - hy, tolerance) << (*at)->name() << " after" << done;
                ASSERT_NEAR(b.maxY, cy + hy, tolerance) << (*at)->name() << " after" << done;
            }
        }
        const auto hits = world.physics().OverlapPointAll({0, 0});
        ASSERT_EQ(std::vector<const Collider2D*>(hits.begin(), hits.end()), expected)
            << "after" << done << " at step " << step;
        // A point that is not a number fails no bounds test, so every box is under it, and no
        // gap left by a removed shape is.
        const auto everywhere = world.physics().OverlapPointAll({std::nanf(""), 0});
        ASSERT_EQ(std::vector<const Collider2D*>(everywhere.begin(), everywhere.end()), expected)
            << "after" << done << " at step " << step;

        std::map<std::uint64_t, engine::Bounds2D> shapes;
        for (const auto* o : objects) {
            for (const auto& c : o->components()) {
                auto* box = engine::ComponentCast<BoxCollider2D>(c.get());
                if (!box || box->destroyed()) continue;
                const auto b = box->bounds();
                shapes[box->serial()] = b;
                const auto last = lastShapes.find(box->serial());
                if (o->activeInHierarchy() || last == lastShapes.end()) continue;
                const auto& was = last->second;
                ASSERT_TRUE(b.minX == was.minX && b.minY == was.minY && b.maxX == was.maxX &&
                            b.maxY == was.maxY)
                    << o->name() << " moved while inactive, after" << done;
            }
        }
        lastShapes.swap(shapes);
    }
}

TEST_F(Physics, AShapeSwitchedOffKeepsItsPlaceWhileOthersComeAndGo) {
    // A row of shapes, short or long enough for the step to keep its trail; one is switched off,
    // then others go (few, or most of them) or come, and the hierarchy is reordered. Switched
    // back on between two steps, the shape is hit where it was left, until the next step moves
    // it.
    constexpr std::size_t kLast = ~std::size_t{0};
    struct Case {
        const char* what;
        std::size_t hidden;  // which one of the row (kLast: the last)
        std::function<void(engine::World&, std::vector<GameObject*>&)> meanwhile;
    };
    auto destroyEvery = [](std::size_t from, std::size_t every) {
        return [from, every](engine::World& w, std::vector<GameObject*>& row) {
            std::vector<GameObject*> left;
            for (std::size_t i = 0; i < row.size(); ++i) {
                // The hidden one stays.
                if (i >= from && (i - from) % every == 0 && row[i]->activeSelf()) {
                    w.Destroy(row[i]);
                } else {
                    left.push_back(row[i]);
                }
            }
            row.swap(left);
        };
    };
    const Case cases[] = {
        {"nothing else", 3, [](auto&, auto&) {}},
        {"a few go", 0, destroyEvery(5, 13)},
        {"most go", 20, destroyEvery(1, 2)},
        {"most go, the last one hidden", kLast, destroyEvery(0, 2)},
        {"new ones come first", 7,
         [](auto& w, auto&) {
             for (int i = 0; i < 30; ++i)
                 Boxed(w, "New", {-5, 0, 0})->SetAsFirstSibling();
         }},
        {"the row is reversed", 12,
         [](auto&, auto& row) {
             for (auto* o : row)
                 o->SetAsFirstSibling();
         }},
    };
    for (const int length : {40, 5000})
        for (const auto& c : cases) {
            engine::World w;
            std::vector<GameObject*> row;
            for (int i = 0; i < length; ++i)
                row.push_back(
                    Boxed(w, "R" + std::to_string(i), {10.0f * static_cast<float>(i), 0, 0}));
            w.RunFrame(kStep);
            w.RunFrame(kStep);
            GameObject* hidden = row[c.hidden == kLast ? row.size() - 1 : c.hidden];
            const Vec3 at = hidden->position();
            auto* shape = hidden->GetComponent<Collider2D>();
            hidden->SetActive(false);
            hidden->setLocalPosition(at + Vec3{0, 50, 0});
            w.RunFrame(kStep);
            c.meanwhile(w, row);
            for (int i = 0; i < 3; ++i)
                w.RunFrame(kStep);
            EXPECT_FLOAT_EQ(shape->minY(), -0.5f) << c.what << ", " << length;
            hidden->SetActive(true);
            EXPECT_EQ(w.physics().OverlapPoint({at.x, 0}), shape) << c.what;
            EXPECT_EQ(w.physics().OverlapPoint({at.x, 50}), nullptr) << c.what;
            w.RunFrame(kStep);
            EXPECT_EQ(w.physics().OverlapPoint({at.x, 50}), shape) << c.what;
            EXPECT_EQ(w.physics().OverlapPoint({at.x, 0}), nullptr) << c.what;
            // The others are where they stand, each hit alone (some of a long row).
            for (std::size_t i = 0; i<row.size(); i += row.size()> 100 ? 37 : 1) {
                auto* o = row[i];
                if (o == hidden) continue;
                EXPECT_EQ(HitNames(w, {o->position().x, 0}), (std::vector<std::string>{o->name()}))
                    << c.what;
            }
        }
}

TEST_F(Physics, ASubtreeThatGrewAtTheEndMovesOutWithItsChildren) {
    // New shapes under the last object of the scene join the step's list at its end, inside the
    // subtrees of everything above them; moving that branch away, then moving it, must carry the
    // new shapes along.
    auto* top = Boxed(world, "Top", {0, 0, 0});
    auto* branch = Boxed(world, "Branch", {1, 0, 0}, top);
    world.RunFrame(kStep);
    auto* leaf = Boxed(world, "Leaf", {0, 1, 0}, branch);
    world.RunFrame(kStep);
    EXPECT_EQ(HitNames(world, {1, 1}), (std::vector<std::string>{"Leaf"}));
    branch->SetParent(nullptr);
    world.RunFrame(kStep);
    branch->setLocalPosition({3, 0, 0});
    world.RunFrame(kStep);
    EXPECT_EQ(HitNames(world, {3, 1}), (std::vector<std::string>{"Leaf"}));
    EXPECT_EQ(HitNames(world, {1, 1}), (std::vector<std::string>{}));
    world.Destroy(leaf);
    world.RunFrame(kStep);
    world.RunFrame(kStep);
    EXPECT_EQ(HitNames(world, {3, 1}), (std::vector<std::string>{}));
    EXPECT_EQ(HitNames(world, {3, 0}), (std::vector<std::string>{"Branch"}));
}

TEST_F(Physics, TouchesAnywhereHitWhatEveryShapeSaysThroughChangesBetweenThem) {
    // A field of a few hundred small boxes and circles (from halfway on one far out, one
    // infinitely far and one not at a number), and seeded frames in which touches come in bursts
    // with changes between them (shapes made, copied, resized, moved, switched off and on,
    // destroyed), and once more late in the frame, after its step and before its destroys take
    // effect. Every touch, wherever it falls (on an edge, on a corner, far outside, at infinity),
    // hits exactly the shapes that say the point is theirs, front to back; and the list that is not
    // ordered keeps the world's own order of its colliders.
    std::mt19937 rng(23);
    auto pick = [&rng](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    auto number = [&](float low, float high) {
        return low + (high - low) * static_cast<float>(rng() % 4096) / 4096.0f;
    };
    std::vector<GameObject*> objects;
    std::vector<Collider2D*> shapes;
    int made = 0;
    auto shape = [&](GameObject& o) {
        if (pick(3) == 0) {
            auto* circle = o.AddComponent<CircleCollider2D>();
            circle->radius = number(0.1f, 0.8f);
            shapes.push_back(circle);
        } else {
            auto* box = o.AddComponent<BoxCollider2D>();
            box->size = {number(0.2f, 1.5f), number(0.2f, 1.5f)};
            box->offset = {number(-0.3f, 0.3f), 0};
            shapes.push_back(box);
        }
    };
    auto make = [&](Vec3 at) {
        auto* parent = objects.empty() || pick(4) != 0 ? nullptr : objects[pick(objects.size())];
        auto* o = world.CreateObject("O" + std::to_string(made++), parent);
        o->setLocalPosition(at);
        objects.push_back(o);
        shape(*o);
        return o;
    };
    auto anywhere = [&] { return Vec3{number(-3, 3), number(-6, 6), 0}; };
    for (int i = 0; i < 300; ++i)
        make(anywhere());
    // What is destroyed goes at the end of the frame; until then it is still hit.
    std::vector<Collider2D*> dying;
    std::vector<GameObject*> dyingObjects;
    auto doom = [&](GameObject* gone) {
        for (auto* x : objects) {
            if (x == gone || x->IsChildOf(gone)) dyingObjects.push_back(x);
        }
        for (auto* c : shapes) {
            if (&c->gameObject() == gone || c->gameObject().IsChildOf(gone)) dying.push_back(c);
        }
    };
    const std::vector<std::function<void()>> changes = {
        [&] { make(anywhere()); },
        [&] { shape(*objects[pick(objects.size())]); },
        [&] {
            // A copy of a synced shape is hit where its original is, at once.
            auto& o = *objects[pick(objects.size())];
            auto* copy = world.Instantiate(o, o.parent());
            std::vector<GameObject*> stack{copy};
            while (!stack.empty()) {
                auto* x = stack.back();
                stack.pop_back();
                objects.push_back(x);
                for (const auto& c : x->components()) {
                    if (auto* collider = engine::ComponentCast<Collider2D>(c.get()))
                        shapes.push_back(collider);
                }
                for (auto* c = x->firstChild(); c; c = c->nextSibling())
                    stack.push_back(c);
            }
        },
        [&] { objects[pick(objects.size())]->setLocalPosition(anywhere()); },
        [&] {
            if (auto* box = objects[pick(objects.size())]->GetComponent<BoxCollider2D>())
                box->size = {number(0.2f, 3), number(0.2f, 3)};
        },
        [&] {
            auto* c = shapes[pick(shapes.size())];
            c->enabled = !c->enabled;
        },
        [&] {
            auto& o = *objects[pick(objects.size())];
            o.SetActive(!o.activeSelf());
        },
        [&] {
            auto* c = shapes[pick(shapes.size())];
            dying.push_back(c);
            world.Destroy(c);
        },
        [&] {
            auto* o = objects[pick(objects.size())];
            if (o->parent() || objects.size() < 250) return;
            world.Destroy(o);
            doom(o);
        },
    };
    std::vector<Collider2D*> hits, every;
    auto touchAll = [&](const std::string& when) {
        // Every box in the world's order: a point that is not a number is inside every box.
        world.physics().OverlapPointUnordered({std::nanf(""), std::nanf("")}, every);
        std::vector<Vec2> points;
        for (int i = 0; i < 6; ++i)
            points.push_back({number(-3.5f, 3.5f), number(-6.5f, 6.5f)});
        for (int i = 0; i < 4; ++i) {
            const auto b = shapes[pick(shapes.size())]->bounds();
            points.push_back({b.minX, b.minY});
            points.push_back({b.maxX, b.maxY});
            points.push_back({b.minX, b.maxY});
        }
        const float inf = std::numeric_limits<float>::infinity();
        points.push_back({inf, 0});
        points.push_back({0, -inf});
        points.push_back({400, -250});
        points.push_back({-90, 90});
        for (const Vec2 p : points) {
            std::vector<Collider2D*> expected;
            for (auto* c : shapes) {
                if (c->isActiveAndEnabled() && c->OverlapPoint(p)) expected.push_back(c);
            }
            auto& physics = world.physics();
            std::sort(expected.begin(), expected.end(), [&](Collider2D* a, Collider2D* b) {
                const int orderA = physics.DrawOrderAt(*a), orderB = physics.DrawOrderAt(*b);
                return orderA != orderB ? orderA > orderB : a->serial() < b->serial();
            });
            const std::string at =
                " at (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ") " + when;
            physics.OverlapPointAll(p, hits);
            ASSERT_EQ(hits, expected) << at;
            ASSERT_EQ(physics.OverlapPoint(p), expected.empty() ? nullptr : expected.front()) << at;
            physics.OverlapPointUnordered(p, hits);
            std::vector<Collider2D*> boxes;
            for (auto* c : every) {
                if (c->OverlapPoint(p)) boxes.push_back(c);
            }
            std::vector<Collider2D*> boxesHit;
            for (auto* c : hits) {
                if (engine::ComponentCast<BoxCollider2D>(c)) boxesHit.push_back(c);
            }
            ASSERT_EQ(boxesHit, boxes) << at;
            std::sort(hits.begin(), hits.end());
            std::sort(expected.begin(), expected.end());
            ASSERT_EQ(hits, expected) << at;
        }
    };
    int frame = 0;
    // Touches late in the frame too, after its step and before its destroys.
    world.onRender = [&] { touchAll("late in frame " + std::to_string(frame)); };
    for (; frame < 60; ++frame) {
        world.RunFrame(kStep);
        // Destroyed shapes left the world's lists at the end of the frame.
        for (auto* c : dying)
            std::erase(shapes, c);
        dying.clear();
        for (auto* o : dyingObjects)
            std::erase(objects, o);
        dyingObjects.clear();
        if (frame == 30) {
            // Halfway, shapes that stretch the field far out, and past any number.
            make({400, -250, 0});
            make({std::numeric_limits<float>::infinity(), 0, 0});
            make({0, std::nanf(""), 0});
        }
        for (int burst = 0; burst < 4; ++burst) {
            touchAll("in frame " + std::to_string(frame) + ", burst " + std::to_string(burst));
            for (std::size_t k = 0, n = pick(3); k < n; ++k)
                changes[pick(changes.size())]();
        }
    }
}

TEST_F(Physics, TouchesAClosestFloatInsideOrOutsideAnEdgeHitWhatTheEdgeSays) {
    // Rows of boxes where the world's quick tests round hardest: tiny ones, ones whose edges sit
    // on or beside sixteenths of a unit, on both sides of zero, out where the game's big zones
    // stand and past them; touched on every edge and corner and one float inside and outside
    // each. Every touch hits exactly the boxes that say the point is theirs, in the world's order.
    struct Row {
        float x, y;  // the first box's centre
        float width, height;
        float step;  // from one box to the next
    };
    const Row rows[] = {
        {0, 0, 0.01f, 0.01f, 0.0625f},      {-1, -1, 0.125f, 0.0625f, 0.03125f},
        {0.03f, -0.03f, 1, 1.3f, 0.07f},    {1600, 1600, 2400, 400, 3},
        {-1800, -1800, 40, 40, 0.5f},       {3000, -5000, 100, 100, 7},
        {-0.5f, 0.5f, 1e-6f, 1e-6f, 1e-6f}, {1e10f, -1e10f, 4e10f, 3e10f, 1e9f},
    };
    std::vector<BoxCollider2D*> boxes;
    for (const auto& row : rows) {
        for (int i = 0; i < 24; ++i) {
            const float at = static_cast<float>(i) * row.step;
            auto* o = Boxed(world, "B", {row.x + at, row.y - at, 0});
            auto* box = o->GetComponent<BoxCollider2D>();
            box->size = {row.width, row.height};
            boxes.push_back(box);
        }
    }
    world.RunFrame(kStep);
    std::vector<Vec2> points;
    for (const auto* box : boxes) {
        const auto b = box->bounds();
        for (const float x : {b.minX, b.maxX}) {
            for (const float y : {b.minY, b.maxY}) {
                for (const float dx : {-1.0f, 0.0f, 1.0f}) {
                    for (const float dy : {-1.0f, 0.0f, 1.0f}) {
                        points.push_back(
                            {std::nextafter(x, x + dx * 1e9f), std::nextafter(y, y + dy * 1e9f)});
                    }
                }
            }
        }
    }
    std::vector<Collider2D*> hits;
    for (const Vec2 p : points) {
        std::vector<Collider2D*> expected;
        for (auto* box : boxes) {
            if (box->OverlapPoint(p)) expected.push_back(box);
        }
        world.physics().OverlapPointUnordered(p, hits);
        std::sort(hits.begin(), hits.end());
        std::sort(expected.begin(), expected.end());
        ASSERT_EQ(hits, expected) << "at (" << p.x << ", " << p.y << ")";
    }
}

TEST_F(Physics, AShapeAmongTheTemplatesIsNeverTouchedEvenWithTheirHolderSwitchedOn) {
    // Shapes synced in the scene, then sent to the templates, keep their last shapes; with the
    // templates' holder switched on their objects are active, yet no touch or zone may meet them.
    auto* zone = Boxed(world, "Zone", {0, 0, 0});
    zone->GetComponent<BoxCollider2D>()->isTrigger = true;
    zone->AddComponent<Toucher>();
    auto* stays = Boxed(world, "Stays", {0, 0, 0});
    auto* sent = Boxed(world, "Sent", {0, 0, 0});
    auto* sentChild = Boxed(world, "SentChild", {0, 0, 0}, sent);
    sentChild->AddComponent<Toucher>();
    world.RunFrame(kStep);
    sent->SetParent(&world.templateRoot());
    for (const bool holderOn : {false, true}) {
        world.templateRoot().SetActive(holderOn);
        ASSERT_EQ(sentChild->activeInHierarchy(), holderOn);
        Touched().clear();
        stays->setLocalPosition({100, 0, 0});  // out of the zone and back: it enters again
        world.RunFrame(kStep);
        stays->setLocalPosition({0, 0, 0});
        world.RunFrame(kStep);
        const auto* expected = stays->GetComponent<Collider2D>();
        EXPECT_EQ(HitNames(world, {0, 0}), (Lines{"Stays", "Zone"})) << holderOn;
        std::vector<Collider2D*> hits;
        world.physics().OverlapPointUnordered({0, 0}, hits);
        EXPECT_EQ(hits.size(), 2u) << holderOn;
        EXPECT_EQ(std::count(hits.begin(), hits.end(), expected), 1) << holderOn;
        EXPECT_EQ(world.physics().OverlapPoint({0, 0}), expected) << holderOn;
        EXPECT_EQ(Touched(), (Lines{"Zone touched Stays"})) << holderOn;
    }
    world.templateRoot().SetActive(false);
}

TEST_F(Physics, ACopyOfAZoneIsAZoneOfItsOwn) {
    // A zone copied after it joined (from the scene, and from a template that joined while
    // switched off) hears what enters it, as the original does.
    auto* zone = Boxed(world, "Zone", {0, 0, 0});
    zone->GetComponent<BoxCollider2D>()->isTrigger = true;
    zone->AddComponent<Toucher>();
    auto* kept = Boxed(world, "Kept", {10, 0, 0}, &world.templateRoot());
    kept->GetComponent<BoxCollider2D>()->isTrigger = true;
    kept->AddComponent<Toucher>();
    world.RunFrame(kStep);
    world.Instantiate(*zone, Vec3{20, 0, 0})->setName("Copy");
    world.Instantiate(*kept, Vec3{30, 0, 0})->setName("Made");
    world.RunFrame(kStep);
    struct Visit {
        float x;
        Lines heard;
    };
    const Visit visits[] = {
        {0, {"Zone touched Ball", "Ball touched Zone"}},
        {20, {"Copy touched Ball", "Ball touched Copy"}},
        {30, {"Made touched Ball", "Ball touched Made"}},
    };
    auto* ball = Boxed(world, "Ball", {-10, 0, 0});
    ball->AddComponent<Toucher>();
    world.RunFrame(kStep);
    for (const auto& v : visits) {
        ball->setLocalPosition({v.x, 0, 0});
        Touched().clear();
        world.RunFrame(kStep);
        EXPECT_EQ(Touched(), v.heard) << "at " << v.x;
    }
}

TEST_F(Physics, TriggerEnterFiresOnceOnEntryForBothSides) {
    auto* zone = world.CreateObject("Zone");
    auto* area = zone->AddComponent<BoxCollider2D>();
    area->size = {2, 2};
    area->isTrigger = true;
    zone->AddComponent<Toucher>();
    auto* ball = world.CreateObject("Ball");
    ball->AddComponent<CircleCollider2D>()->radius = 0.25f;
    ball->AddComponent<Toucher>();
    // A bystander without a listener that sits inside the zone the whole time.
    Boxed(world, "Rock", {0, 0.5f, 0})->GetComponent<BoxCollider2D>()->size = {0.1f, 0.1f};

    struct Step {
        float ballX;
        Lines touched;
    };
    const Lines entered = {"Zone touched Ball", "Ball touched Zone"};
    const Lines zoneMetRock = {"Zone touched Rock"};
    const Step steps[] = {
        {5, zoneMetRock},                   // far away
        {1.2f, entered},                    // its edge crosses the zone's
        {0, {}},                            // inside
        {-0.9f, {}},                        // still inside
        {-5, {}},                           // out
        {-5, {}},         {0.5f, entered},  // back in
        {0.5f, {}},
    };
    int n = 0;
    for (const auto& step : steps) {
        ball->setLocalPosition({step.ballX, 0, 0});
        Touched().clear();
        world.RunFrame(kStep);
        EXPECT_EQ(Touched(), step.touched) << "step " << n << ", ball at " << step.ballX;
        ++n;
    }
}

TEST_F(Physics, TriggerEntersKeepTheirOrderThroughReorderingsRemovalsAndNewColliders) {
    // Three zones over the origin; seeded frames of balls moving in and out, removed, made anew,
    // reparented, sent to the back and switched off and on, a zone replaced now and then. Each
    // frame's entries as the zones hear them: the zones in the order they came, and for each the
    // balls in the order the world holds its colliders (the one joined last fills a removed
    // one's place), whatever order the hierarchy now draws them in.
    std::mt19937 rng(5);
    auto pick = [&rng](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    int made = 0;
    std::vector<GameObject*> zones, balls;
    auto zone = [&] {
        auto* o = world.CreateObject("Z" + std::to_string(made++));
        auto* area = o->AddComponent<BoxCollider2D>();
        area->size = {2, 2};
        area->isTrigger = true;
        o->AddComponent<Toucher>();
        zones.push_back(o);
    };
    auto ball = [&](GameObject* parent, float x) {
        auto* o = Boxed(world, "B" + std::to_string(made++), {x, 0, 0}, parent);
        o->GetComponent<BoxCollider2D>()->size = {0.5f, 0.5f};
        balls.push_back(o);
    };
    for (int i = 0; i < 3; ++i)
        zone();
    for (int i = 0; i < 14; ++i)
        ball(i > 4 && pick(3) == 0 ? balls[pick(balls.size())] : nullptr, 4);
    auto gone = [&](GameObject* o) {
        std::erase_if(balls, [o](GameObject* x) { return x == o || x->IsChildOf(o); });
    };
    const std::vector<std::function<void(GameObject&)>> changes = {
        [&](GameObject& o) {
            o.setLocalPosition({0, 0, 0});
        },
        [&](GameObject& o) {
            o.setLocalPosition({0, 0, 0});
        },
        [&](GameObject& o) {
            o.setLocalPosition({4, 0, 0});
        },
        [&](GameObject& o) {
            world.Destroy(&o);
            gone(&o);
        },
        [&](GameObject&) { ball(nullptr, 0); },
        [&](GameObject& o) { ball(&o, 0); },
        [&](GameObject& o) { o.SetAsFirstSibling(); },
        [&](GameObject& o) { o.SetParent(balls[pick(balls.size())], false); },
        [&](GameObject& o) { o.SetActive(!o.activeSelf()); },
        [&](GameObject&) {
            auto* old = zones[pick(zones.size())];
            world.Destroy(old);
            std::erase(zones, old);
            zone();
        },
    };
    Lines heard;
    for (int frame = 0; frame < 24; ++frame) {
        for (int k = 0; k < 3 && !balls.empty(); ++k)
            changes[pick(changes.size())](*balls[pick(balls.size())]);
        if (balls.empty()) ball(nullptr, 0);
        Touched().clear();
        world.RunFrame(kStep);
        std::string line = std::to_string(frame) + ":";
        for (const auto& t : Touched())
            line += " " + t.substr(0, t.find(' ')) + ">" + t.substr(t.rfind(' ') + 1);
        heard.push_back(line);
    }
    const Lines expected = {
        "0:",
        "1: Z0>B18 Z1>B18 Z2>B18 Z17>B18",
        "2: Z1>B12 Z1>B19 Z2>B12 Z2>B19 Z17>B12 Z17>B19",
        "3: Z1>B3 Z1>B16 Z2>B3 Z2>B16 Z17>B3 Z17>B16",
        "4: Z1>B22 Z2>B22 Z17>B22 Z21>B18 Z21>B3 Z21>B19 Z21>B12 Z21>B16 Z21>B22",
        "5: Z23>B18 Z23>B3 Z23>B22 Z23>B19 Z23>B12 Z23>B16",
        "6: Z1>B25 Z21>B25 Z23>B25 Z24>B18 Z24>B3 Z24>B22 Z24>B19 Z24>B12 Z24>B16 Z24>B25",
        "7: Z27>B18 Z27>B25 Z27>B3 Z27>B22 Z27>B19 Z27>B12 Z27>B16",
        "8:",
        "9: Z28>B18 Z28>B3 Z28>B22 Z28>B19 Z28>B12 Z28>B16",
        "10: Z21>B31 Z21>B32 Z24>B31 Z24>B32 Z28>B31 Z28>B32 Z30>B18 Z30>B3 Z30>B22 Z30>B19 "
        "Z30>B12 Z30>B16 Z30>B31 Z30>B32",
        "11:",
        "12: Z21>B26 Z21>B7 Z24>B26 Z24>B7 Z30>B26 Z30>B7",
        "13:",
        "14: Z21>B25 Z21>B15 Z24>B25 Z24>B15 Z30>B25 Z30>B15",
        "15: Z21>B35 Z24>B35 Z30>B35 Z34>B26 Z34>B25 Z34>B3 Z34>B7 Z34>B19 Z34>B15 Z34>B31 Z34>B35",
        "16: Z21>B37 Z30>B37 Z34>B37 Z36>B26 Z36>B25 Z36>B3 Z36>B7 Z36>B19 Z36>B15 Z36>B35 Z36>B31 "
        "Z36>B37",
        "17: Z21>B38 Z34>B38 Z36>B38",
        "18:",
        "19: Z21>B39 Z34>B39 Z36>B39",
        "20: Z41>B26 Z41>B25 Z41>B3 Z41>B7 Z41>B19 Z41>B15 Z41>B35 Z41>B37 Z41>B31 Z41>B38 Z41>B39 "
        "Z42>B26 Z42>B25 Z42>B3 Z42>B7 Z42>B19 Z42>B15 Z42>B35 Z42>B37 Z42>B31 Z42>B38 Z42>B39",
        "21:",
        "22: Z44>B25 Z44>B3 Z44>B19 Z44>B15 Z44>B35 Z44>B37 Z44>B31 Z44>B38 Z44>B39",
        "23: Z41>B46 Z42>B46 Z44>B46",
    };
    ASSERT_EQ(heard.size(), expected.size());
    for (std::size_t f = 0; f < heard.size(); ++f)
        EXPECT_EQ(heard[f], expected[f]);
}

TEST_F(Physics, ShapesBecomeZonesInTheOrderTheyWereMadeZonesWhereverTheyStand) {
    // Seeded frames in which shapes are made zones wherever they stand: in the scene, under
    // switched-off objects, among the kept objects and the templates; with objects switched off
    // and on, copied from the templates, moved in and out over the origin, destroyed and made
    // anew (a copy of a zone is a zone of its own). A zone joins at the first step that finds it
    // one, active or not, and the zones hear their entries in the order they joined: each frame's
    // entries as heard, recorded from the pass over every collider that the step made before it
    // looked only where the walk did not.
    std::mt19937 rng(23);
    auto pick = [&rng](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    int made = 0;
    std::vector<GameObject*> objects, templates;
    auto make = [&](GameObject* parent) {
        auto* o = world.CreateObject("O" + std::to_string(made++), parent);
        o->setLocalPosition({pick(2) == 0 ? 0.0f : 4.0f, 0, 0});
        auto* box = o->AddComponent<BoxCollider2D>();
        box->size = {0.5f, 0.5f};
        o->AddComponent<Toucher>();
        return o;
    };
    for (int i = 0; i < 3; ++i)
        templates.push_back(make(&world.templateRoot()));
    for (int i = 0; i < 12; ++i)
        objects.push_back(make(i > 3 && pick(3) == 0 ? objects[pick(objects.size())] : nullptr));
    auto shapes = [&] {
        std::vector<BoxCollider2D*> all;
        for (auto* o : objects)
            all.push_back(o->GetComponent<BoxCollider2D>());
        for (auto* o : templates)
            all.push_back(o->GetComponent<BoxCollider2D>());
        return all;
    };
    auto zone = [](BoxCollider2D& box) {
        box.isTrigger = true;
        box.size = {3, 3};
    };
    auto adopt = [&](GameObject* copy) {
        objects.push_back(copy);
        for (auto* c = copy->firstChild(); c; c = c->nextSibling())
            objects.push_back(c);
    };
    const std::vector<std::function<void(GameObject&)>> changes = {
        [&](GameObject&) {
            auto all = shapes();
            zone(*all[pick(all.size())]);
        },
        [&](GameObject&) {
            auto all = shapes();
            zone(*all[pick(all.size())]);
            zone(*all[pick(all.size())]);
        },
        [&](GameObject& o) { o.SetAsFirstSibling(); },
        [&](GameObject& o) { o.SetActive(!o.activeSelf()); },
        [&](GameObject& o) { o.SetActive(!o.activeSelf()); },
        [&](GameObject& o) {
            o.setLocalPosition({o.localPosition().x == 0 ? 4.0f : 0.0f, 0, 0});
        },
        [&](GameObject&) {
            auto* copy = world.Instantiate(*templates[pick(templates.size())]);
            copy->setName("O" + std::to_string(made++));
            adopt(copy);
        },
        [&](GameObject& o) { world.DontDestroyOnLoad(&o); },
        [&](GameObject& o) {
            auto* fresh = make(pick(2) == 0 ? &o : nullptr);
            if (pick(2) == 0) zone(*fresh->GetComponent<BoxCollider2D>());
            objects.push_back(fresh);
        },
        [&](GameObject& o) {
            if (objects.size() < 4) return;
            world.Destroy(&o);
            std::erase_if(objects, [&o](GameObject* x) { return x == &o || x->IsChildOf(&o); });
        },
    };
    Lines heard;
    for (int frame = 0; frame < 40; ++frame) {
        for (int k = 0; k < 3; ++k)
            changes[pick(changes.size())](*objects[pick(objects.size())]);
        Touched().clear();
        world.RunFrame(kStep);
        // Each entry is heard by the zone, then by the shape that entered: the zone's side.
        std::string line = std::to_string(frame) + ":";
        for (std::size_t i = 0; i < Touched().size(); i += 2) {
            const auto& t = Touched()[i];
            line += " " + t.substr(0, t.find(' ')) + ">" + t.substr(t.rfind(' ') + 1);
        }
        heard.push_back(line);
    }
    const Lines expected = {
        "0: O12>O7",
        "1: O15>O5 O15>O10 O15>O11",
        "2:",
        "3: O16>O5 O16>O10 O16>O11",
        "4: O12>O7",
        "5: O17>O6 O17>O14 O17>O18",
        "6: O15>O18",
        "7: O18>O5 O18>O10",
        "8: O5>O10 O19>O6 O19>O14",
        "9:",
        "10: O17>O10 O20>O6 O20>O14 O21>O6 O21>O14",
        "11: O12>O7 O19>O3 O20>O3 O21>O3",
        "12:",
        "13: O3>O6 O3>O14",
        "14: O16>O6 O16>O14 O5>O11",
        "15: O22>O11",
        "16:",
        "17:",
        "18:",
        "19:",
        "20:",
        "21:",
        "22: O17>O10 O5>O10 O22>O10 O11>O10 O23>O14",
        "23:",
        "24:",
        "25: O13>O4 O16>O4 O19>O4 O20>O4 O3>O4",
        "26:",
        "27: O16>O10 O25>O10",
        "28:",
        "29:",
        "30:",
        "31: O28>O10",
        "32:",
        "33: O31>O10 O32>O10",
        "34:",
        "35:",
        "36: O35>O10",
        "37: O17>O36 O28>O36 O31>O36 O35>O36",
        "38: O20>O34 O3>O34 O27>O34 O30>O10 O30>O36 O32>O10 O32>O36",
        "39:",
    };
    ASSERT_EQ(heard.size(), expected.size());
    for (std::size_t f = 0; f < heard.size(); ++f)
        EXPECT_EQ(heard[f], expected[f]);
}

TEST_F(Physics, ShapesMadeZonesInOneFrameHearInTheOrderTheyWereMade) {
    // Two shapes over the origin, the first made first, both made zones in the same frame while
    // they stand in different places; the next frame a ball comes in over both (and what was
    // switched off is switched on). The zones hear it in the order the shapes were made, however
    // the hierarchy draws them then.
    struct Case {
        const char* name;
        std::function<void(engine::World&, GameObject& first, GameObject& second)> place;
        std::function<void(GameObject& first, GameObject& second)> wake;
    };
    auto none = [](GameObject&, GameObject&) {};
    const Case cases[] = {
        {"side by side", [](engine::World&, GameObject&, GameObject&) {}, none},
        {"the second sent to the back",
         [](engine::World&, GameObject&, GameObject& second) { second.SetAsFirstSibling(); }, none},
        {"the first under the second",
         [](engine::World&, GameObject& first, GameObject& second) { first.SetParent(&second); },
         none},
        {"the first kept across loads",
         [](engine::World& w, GameObject& first, GameObject&) { w.DontDestroyOnLoad(&first); },
         none},
        {"the first switched off",
         [](engine::World&, GameObject& first, GameObject&) { first.SetActive(false); },
         [](GameObject& first, GameObject&) { first.SetActive(true); }},
        {"the first under a switched-off holder",
         [](engine::World& w, GameObject& first, GameObject&) {
             auto* holder = w.CreateObject("Holder");
             holder->SetActive(false);
             first.SetParent(holder);
         },
         [](GameObject& first, GameObject&) { first.parent()->SetActive(true); }},
        {"both switched off, the second switched on first",
         [](engine::World&, GameObject& first, GameObject& second) {
             first.SetActive(false);
             second.SetActive(false);
         },
         [](GameObject& first, GameObject& second) {
             second.SetActive(true);
             first.SetActive(true);
         }},
    };
    for (const auto& c : cases) {
        engine::World w;
        auto* first = Boxed(w, "First", {0, 0, 0});
        auto* second = Boxed(w, "Second", {0, 0, 0});
        auto* ball = Boxed(w, "Ball", {5, 0, 0});
        for (auto* o : {first, second, ball})
            o->AddComponent<Toucher>();
        c.place(w, *first, *second);
        w.RunFrame(kStep);
        first->GetComponent<BoxCollider2D>()->isTrigger = true;
        second->GetComponent<BoxCollider2D>()->isTrigger = true;
        w.RunFrame(kStep);
        c.wake(*first, *second);
        ball->setLocalPosition({0, 0, 0});
        Touched().clear();
        w.RunFrame(kStep);
        EXPECT_EQ(Touched(), (Lines{"First touched Ball", "Ball touched First",
                                    "Second touched Ball", "Ball touched Second"}))
            << c.name;
    }
}

}  // namespace
