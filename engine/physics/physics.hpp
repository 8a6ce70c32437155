#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"

namespace engine {

// A 2D collider on a scene object. Its shape follows the object's world position and scale; the
// physics step syncs it once per frame, and queries see that synced shape (as the player saw it).
class Collider2D : public Component {
  public:
    Vec2 offset{};
    bool isTrigger = false;

    // World-space bounds from the last sync.
    float minX() const { return minX_; }
    float minY() const { return minY_; }
    float maxX() const { return maxX_; }
    float maxY() const { return maxY_; }
    bool OverlapPoint(Vec2 point) const;
    // The shape's centre in world space as its object stands now: the object's place moved by the
    // offset at the object's scale.
    Vec3 WorldCentre() const;
    bool Overlaps(const Collider2D& other) const;

  protected:
    friend class PhysicsWorld;
    virtual void Sync(const Vec3& worldPosition, const Vec3& worldScale) = 0;
    virtual bool ContainsSynced(Vec2 point) const = 0;
    void SetBounds(float x0, float y0, float x1, float y1) {
        minX_ = x0;
        minY_ = y0;
        maxX_ = x1;
        maxY_ = y1;
    }

    float minX_ = 0, minY_ = 0, maxX_ = 0, maxY_ = 0;
    bool synced_ = false;
    int index_ = -1;               // place in the physics world's list
    std::uint32_t ownerSlot_ = 0;  // the owner's slot in the world's table
    int drawOrder_ = 0;
    bool zoneTracked_ = false;
};

class BoxCollider2D : public Collider2D {
  public:
    Vec2 size{1, 1};

  protected:
    void Sync(const Vec3& worldPosition, const Vec3& worldScale) override;
    bool ContainsSynced(Vec2 point) const override;
};

class CircleCollider2D : public Collider2D {
  public:
    float radius = 0.5f;

  protected:
    void Sync(const Vec3& worldPosition, const Vec3& worldScale) override;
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

  private:
    // The synced bounds of every collider, in the order of `colliders_`, packed together so that
    // queries and zones scan thousands of balloons without touching the colliders themselves. A
    // collider that was never synced has empty bounds here (min above max), which nothing hits.
    struct Bounds {
        float minX, minY, maxX, maxY;
    };
    // Kept as four arrays, one per edge, so that a scan tests several colliders at a time.
    struct PackedBounds {
        std::vector<float> minX, minY, maxX, maxY;

        std::size_t size() const { return minX.size(); }
        Bounds operator[](std::size_t i) const { return {minX[i], minY[i], maxX[i], maxY[i]}; }
        void Set(std::size_t i, const Bounds& b) {
            minX[i] = b.minX;
            minY[i] = b.minY;
            maxX[i] = b.maxX;
            maxY[i] = b.maxY;
        }
        void Push(const Bounds& b) {
            minX.push_back(b.minX);
            minY.push_back(b.minY);
            maxX.push_back(b.maxX);
            maxY.push_back(b.maxY);
        }
        void SwapRemove(std::size_t i) {
            Set(i, (*this)[size() - 1]);
            minX.pop_back();
            minY.pop_back();
            maxX.pop_back();
            maxY.pop_back();
        }
    };
    struct TriggerState {
        Collider2D* trigger;
        std::vector<std::uint64_t> inside;  // serials of colliders overlapping at the last step
        std::vector<std::uint64_t> now;
    };
    // Where this step's walk found an object that carries colliders, kept by the object's slot.
    struct Placement {
        Vec3 position;
        Vec3 scale;
        int drawOrder = 0;
        std::uint32_t step = 0;  // the step that wrote it
    };
    struct Frame {
        Vec3 position;
        Vec3 scale;
    };

    static Bounds BoundsOf(const Collider2D& c);
    bool Live(const Collider2D& c) const;
    // Places every active object under a holder that carries colliders, numbering the objects it
    // passes (those with colliders in their subtrees) in hierarchy order.
    void Walk(const GameObject& holder, int& order);
    void Follow(const GameObject& object);
    // Puts in candidates_ the places of the colliders whose packed bounds are not `outside`, in
    // list order, and returns how many there are.
    template <class Outside>
    std::size_t Gather(Outside outside) const;

    std::vector<Collider2D*> colliders_;
    PackedBounds bounds_;
    std::vector<TriggerState> triggers_;
    std::vector<Collider2D*> entered_;
    std::vector<Collider2D*> enteredZone_;
    // Scratch of Gather (the engine is one thread): which colliders passed, then their places.
    mutable std::vector<std::uint8_t> passed_;
    mutable std::vector<std::uint32_t> candidates_;
    std::vector<Placement> placements_;
    std::vector<Frame> frames_;  // the walk's world transforms, by depth
    std::uint32_t step_ = 0;

    // The walk of the hierarchy is a chain of reads that each wait for the one before (child,
    // sibling, next sibling) through objects spread over the heap. Each walk keeps the objects it
    // read, in order, and the next walk, which mostly takes the same path, fetches them a little
    // ahead of itself. A hint only: it never changes what the walk does, and fetching an object
    // that has been freed since is harmless.
    std::vector<const GameObject*> trail_;      // this walk's objects
    std::vector<const GameObject*> lastTrail_;  // the last walk's
    std::vector<std::uint32_t> trailPlace_;     // by object slot: where it stood in lastTrail_
    std::size_t lastTrailAt_ = 0;               // the place in lastTrail_ this walk has reached
};

}  // namespace engine
