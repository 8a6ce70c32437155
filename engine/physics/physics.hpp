#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"

namespace engine {

// World-space bounds of a collider's shape.
struct Bounds2D {
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
};

// A 2D collider on a scene object. Its shape follows the object's world position and scale; the
// physics step syncs it once per frame, and queries see that synced shape (as the player saw it).
class Collider2D : public Component {
  public:
    Vec2 offset{};
    bool isTrigger = false;

  protected:
    bool zoneTracked_ = false;  // next to isTrigger: the step's pass over the colliders reads both

  public:
    Collider2D() = default;
    // A copy of a synced collider arrives synced, with its original's shape and drawing place.
    Collider2D(const Collider2D& other);

    // World-space bounds from the last sync.
    Bounds2D bounds() const;
    float minX() const { return bounds().minX; }
    float minY() const { return bounds().minY; }
    float maxX() const { return bounds().maxX; }
    float maxY() const { return bounds().maxY; }
    bool OverlapPoint(Vec2 point) const;
    // The shape's centre in world space as its object stands now: the object's place moved by the
    // offset at the object's scale.
    Vec3 WorldCentre() const;
    bool Overlaps(const Collider2D& other) const;

  protected:
    friend class PhysicsWorld;
    // The shape's bounds where the object stands: the step keeps them in the physics world's
    // packed arrays, so that syncing a box writes nothing to the box itself.
    // A flat shape needs only the x and y of where its object stands and of its scale.
    virtual Bounds2D Sync(Vec2 worldPosition, Vec2 worldScale) = 0;
    virtual bool ContainsSynced(Vec2 point) const = 0;

    bool synced_ = false;
    bool box_ = false;  // a BoxCollider2D, which the step syncs without a call
    int index_ = -1;    // place in the physics world's list
    // Held here only while the collider is in no physics world's list (a copy on its way in, one
    // removed); in the list, the world's packed arrays hold them.
    Bounds2D ownBounds_{};
    int drawOrder_ = 0;
    Collider2D* nextOnOwner_ = nullptr;  // the owner's next collider
};

class BoxCollider2D : public Collider2D {
  public:
    Vec2 size{1, 1};

    BoxCollider2D() { box_ = true; }

  protected:
    friend class PhysicsWorld;
    Bounds2D Sync(Vec2 worldPosition, Vec2 worldScale) override;
    bool ContainsSynced(Vec2 point) const override;
};

class CircleCollider2D : public Collider2D {
  public:
    float radius = 0.5f;

  protected:
    Bounds2D Sync(Vec2 worldPosition, Vec2 worldScale) override;
    bool ContainsSynced(Vec2 point) const override;

  private:
    float cx_ = 0, cy_ = 0, r_ = 0;
};

// The colliders of the world: point queries and trigger-enter notifications. Queries return hits
// front to back: the collider drawn last (on top) comes first.
class PhysicsWorld {
  public:
    void Add(Collider2D& collider);
    void Remove(Collider2D& collider);

    // Syncs every collider of an active object with its transform, then tells each trigger zone
    // (and the collider that entered it) about colliders that overlap it now and did not before.
    void Step();

    // Every enabled collider of an active object under the point, front to back.
    void OverlapPointAll(Vec2 point, std::vector<Collider2D*>& hits) const;
    std::vector<Collider2D*> OverlapPointAll(Vec2 point) const;
    Collider2D* OverlapPoint(Vec2 point) const;
    // The same without the front-to-back ordering, for callers that only count.
    void OverlapPointUnordered(Vec2 point, std::vector<Collider2D*>& hits) const;

    std::size_t colliderCount() const { return colliders_.size(); }
    // The walk's number of the collider's owner at the last step (the collider is in the list).
    int DrawOrderAt(const Collider2D& c) const;

  private:
    // The synced bounds of every collider, in the order of `colliders_`, packed together so that
    // queries and zones scan thousands of balloons without touching the colliders themselves. A
    // collider that was never synced has empty bounds here (min above max), which nothing hits.
    friend class Collider2D;
    using Bounds = Bounds2D;
    // One entry a collider: its four edges, the right and top ones negated (so that a point
    // whose coordinates are negated alike is outside exactly when it is below any of the four),
    // the walk's number of its owner and where the owner stood in the last trail. The walk writes
    // one line for all of it.
    struct alignas(32) Entry {
        float minX, minY, negMaxX, negMaxY;
        int drawOrder;
        std::uint32_t stop;
        // The collider's object, which never changes while it is listed: a query fetches the
        // objects of its hits together with the hits, instead of one after the other.
        const GameObject* owner;
    };
    // The same four edges, coarse: sixteenths of a unit, rounded towards zero, held to what 16 bits
    // take, an edge that is not a number as far out as it goes. The rounding keeps the order of
    // the edges, so a point inside the edges is inside their coarse copy too: a point query
    // scans these, a quarter of the bytes, and tests the full edges of what passes.
    struct Coarse {
        std::int16_t minX, minY, negMaxX, negMaxY;
    };
    // Four edges (the right and top ones negated) in coarse steps: one function for the
    // colliders and the points alike, so that both round the same way.
    static Coarse CoarseOf(float minX, float minY, float negMaxX, float negMaxY);
    struct PackedBounds {
        std::vector<Entry> entries;
        std::vector<Coarse> coarse;

        std::size_t size() const { return entries.size(); }
        Bounds operator[](std::size_t i) const {
            const Entry& e = entries[i];
            return {e.minX, e.minY, -e.negMaxX, -e.negMaxY};
        }
        void Push(const Bounds& b, int drawOrder, const GameObject* owner);
        void SwapRemove(std::size_t i) {
            entries[i] = entries.back();
            entries.pop_back();
            coarse[i] = coarse.back();
            coarse.pop_back();
        }
    };
    struct TriggerState {
        Collider2D* trigger;
        std::vector<std::uint64_t> inside;  // serials of colliders overlapping at the last step
        std::vector<std::uint64_t> now;
    };
    // An object the walk passed, and its first collider as it was then (a hint for the next walk,
    // which fetches it ahead; never read through).
    struct TrailStop {
        const GameObject* object;
        const void* collider;  // the object itself where it has none
    };
    // The x and y of an object's world place and scale: the depths of the shapes are no
    // concern of the walk.
    struct Frame {
        Vec2 position;
        Vec2 scale;
    };

    static Bounds BoundsOf(const Collider2D& c);
    bool Live(const Collider2D& c) const;
    // The same with the templates' holder read once for a whole pass (`templatesAwake`: it is
    // switched on), and nothing called.
    static bool Live(const Collider2D& c, bool templatesAwake);
    // Syncs the colliders of every active object with its world transform, numbering the
    // objects it passes (those with colliders in their subtrees) in hierarchy order; keeping a
    // trail or not.
    template <bool kTrailing>
    void Walk();
    // The first active one from `object` on among the children that carry colliders; the
    // inactive ones before it are noted as passed by.
    const GameObject* FirstActive(const GameObject* object);
    [[gnu::noinline]] void Skip(const GameObject* object);
    [[gnu::noinline]] void NoteNewZone(Collider2D* collider);
    // Notes the new zones among the colliders of the templates and of the subtrees the walk
    // passed by, and returns how many colliders those hold.
    std::size_t LookThroughSkipped();
    // Puts in candidates_ the places of the colliders whose coarse edges leave `at` inside (see
    // Coarse) and for which `inside` holds, in list order, and returns how many there are.
    template <class Inside>
    std::size_t GatherCoarse(const Coarse& at, Inside inside) const;
    // The same with the full edges of every collider, for a point that is not a number.
    template <class Inside>
    std::size_t GatherFull(Inside inside) const;
    // The same for the colliders whose bounds hold the point.
    std::size_t GatherUnder(Vec2 point) const;
    // Fetches the colliders gathered, and their objects.
    void FetchGathered(std::size_t count) const;
    // Calls `each` with every collider whose shape holds `point`, in list order.
    template <class Each>
    void ForEachUnder(Vec2 point, Each each) const;
    // Whether a is drawn in front of b (the order of OverlapPointAll).
    bool InFront(const Collider2D* a, const Collider2D* b) const;

    std::vector<Collider2D*> colliders_;
    PackedBounds bounds_;
    std::vector<TriggerState> triggers_;
    std::vector<Collider2D*> entered_;
    std::vector<Collider2D*> enteredZone_;
    // Scratch of Gather (the engine is one thread): the places of the colliders that passed.
    mutable std::vector<std::uint32_t> candidates_;
    std::vector<Frame> frames_;  // the walk's world transforms, by depth (the root's first)

    // The walk of the hierarchy is a chain of reads that each wait for the one before (child,
    // sibling, next sibling) through objects spread over the heap. Each walk keeps the objects it
    // read, in order, and the next walk, which mostly takes the same path, fetches them a little
    // ahead of itself. A hint only: it never changes what the walk does, and fetching an object
    // that has been freed since is harmless.
    std::vector<TrailStop> trail_;      // this walk's objects (the first trailCount_)
    std::vector<TrailStop> lastTrail_;  // the last walk's (the first lastTrailCount_)
    std::size_t trailCount_ = 0;
    std::size_t lastTrailCount_ = 0;
    int lastWalked_ = 0;               // how many objects the last walk passed
    std::size_t walkedColliders_ = 0;  // and how many colliders it synced
    // What the walk passed by (inactive subtrees that carry colliders) and the new zones it met.
    std::vector<const GameObject*> skipped_;
    std::vector<Collider2D*> newZones_;
};

}  // namespace engine
