#include "engine/physics/physics.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/core/world.hpp"

namespace engine {

Collider2D::Collider2D(const Collider2D& other)
    : Component(other),
      offset(other.offset),
      isTrigger(other.isTrigger),
      zoneTracked_(false),  // a copy of a zone is a zone of its own, found by the next step
      synced_(other.synced_),
      box_(other.box_),
      ownBounds_(other.bounds()),
      drawOrder_(other.index_ < 0 ? other.drawOrder_
                                  : other.gameObject().world().physics().DrawOrderAt(other)) {}

Bounds2D Collider2D::bounds() const {
    if (index_ < 0 || !synced_) return ownBounds_;
    return gameObject().world().physics().bounds_[static_cast<std::size_t>(index_)];
}

bool Collider2D::OverlapPoint(Vec2 point) const {
    if (!synced_) return false;
    const Bounds2D b = bounds();
    if (point.x < b.minX || point.x > b.maxX || point.y < b.minY || point.y > b.maxY) return false;
    return ContainsSynced(point);
}

Vec3 Collider2D::WorldCentre() const {
    const Vec3 position = gameObject().position();
    const Vec3 scale = gameObject().lossyScale();
    return {position.x + offset.x * scale.x, position.y + offset.y * scale.y, position.z};
}

bool Collider2D::Overlaps(const Collider2D& other) const {
    // Bounds overlap is exact for boxes and close enough for the zones a game places.
    if (!synced_ || !other.synced_) return false;
    const Bounds2D a = bounds(), b = other.bounds();
    return a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY;
}

Bounds2D BoxCollider2D::Sync(Vec2 position, Vec2 scale) {
    const float cx = position.x + offset.x * scale.x;
    const float cy = position.y + offset.y * scale.y;
    const float hx = std::fabs(size.x * scale.x) * 0.5f;
    const float hy = std::fabs(size.y * scale.y) * 0.5f;
    return {cx - hx, cy - hy, cx + hx, cy + hy};
}

bool BoxCollider2D::ContainsSynced(Vec2) const {
    return true;
}

Bounds2D CircleCollider2D::Sync(Vec2 position, Vec2 scale) {
    cx_ = position.x + offset.x * scale.x;
    cy_ = position.y + offset.y * scale.y;
    r_ = radius * std::max(std::fabs(scale.x), std::fabs(scale.y));
    return {cx_ - r_, cy_ - r_, cx_ + r_, cy_ + r_};
}

bool CircleCollider2D::ContainsSynced(Vec2 p) const {
    const float dx = p.x - cx_, dy = p.y - cy_;
    return dx * dx + dy * dy <= r_ * r_;
}

namespace {

constexpr std::uint32_t kNoStop = 0xffffffffu;
constexpr float kCoarseSteps = 16;  // coarse steps a unit
constexpr float kCoarseFar = 32767;

}  // namespace

[[gnu::always_inline]] inline PhysicsWorld::Coarse PhysicsWorld::CoarseOf(float minX, float minY,
                                                                          float negMaxX,
                                                                          float negMaxY) {
    Coarse c;
#if defined(__SSE2__)
    // max_ps gives its second operand where the first is not a number.
    __m128 v = _mm_mul_ps(_mm_setr_ps(minX, minY, negMaxX, negMaxY), _mm_set1_ps(kCoarseSteps));
    v = _mm_min_ps(_mm_max_ps(v, _mm_set1_ps(-kCoarseFar)), _mm_set1_ps(kCoarseFar));
    const __m128i q = _mm_cvttps_epi32(v);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(&c), _mm_packs_epi32(q, q));
#else
    auto one = [](float edge) {
        float v = edge * kCoarseSteps;
        if (!(v > -kCoarseFar)) v = -kCoarseFar;
        if (v > kCoarseFar) v = kCoarseFar;
        return static_cast<std::int16_t>(v);
    };
    c = {one(minX), one(minY), one(negMaxX), one(negMaxY)};
#endif
    return c;
}

void PhysicsWorld::PackedBounds::Push(const Bounds& b, int drawOrder, const GameObject* owner) {
    entries.push_back({b.minX, b.minY, -b.maxX, -b.maxY, drawOrder, kNoStop, owner});
    coarse.push_back(CoarseOf(b.minX, b.minY, -b.maxX, -b.maxY));
}

PhysicsWorld::Bounds PhysicsWorld::BoundsOf(const Collider2D& c) {
    // A copy of a synced collider arrives synced, with its original's bounds.
    if (c.synced_) return c.ownBounds_;
    constexpr float inf = std::numeric_limits<float>::infinity();
    return {inf, inf, -inf, -inf};
}

void PhysicsWorld::Add(Collider2D& collider) {
    collider.index_ = static_cast<int>(colliders_.size());
    auto& owner = collider.gameObject();
    collider.nextOnOwner_ = owner.firstCollider_;
    owner.firstCollider_ = &collider;
    colliders_.push_back(&collider);
    bounds_.Push(BoundsOf(collider), collider.drawOrder_, &owner);
    // The queries' scratch grows with the colliders, so that a touch never waits on the heap.
    if (candidates_.size() < colliders_.size()) candidates_.resize(colliders_.size() * 2);
}

int PhysicsWorld::DrawOrderAt(const Collider2D& c) const {
    return bounds_.entries[static_cast<std::size_t>(c.index_)].drawOrder;
}

void PhysicsWorld::Remove(Collider2D& collider) {
    if (collider.index_ < 0) return;
    // Swap-remove keeps removal constant-time; hit order never depends on this list's order.
    const auto index = static_cast<std::size_t>(collider.index_);
    colliders_[index] = colliders_.back();
    colliders_[index]->index_ = collider.index_;
    colliders_.pop_back();
    // What it was synced to stays with the collider.
    if (collider.synced_) collider.ownBounds_ = bounds_[index];
    collider.drawOrder_ = bounds_.entries[index].drawOrder;
    bounds_.SwapRemove(index);
    collider.index_ = -1;
    Collider2D** link = &collider.gameObject().firstCollider_;
    while (*link != &collider)
        link = &(*link)->nextOnOwner_;
    *link = collider.nextOnOwner_;
    collider.nextOnOwner_ = nullptr;
    std::erase_if(triggers_, [&](const TriggerState& t) { return t.trigger == &collider; });
}

bool PhysicsWorld::Live(const Collider2D& c) const {
    return Live(c, c.gameObject().world().templateRoot().activeInHierarchy());
}

bool PhysicsWorld::Live(const Collider2D& c, bool templatesAwake) {
    // Component::isActiveAndEnabled, spelled out: a query asks it of every shape under the point.
    // Templates sit under an inactive holder, so an active object is never one of them; only
    // when that holder has been switched on does it take the walk up the hierarchy.
    if (!c.synced_ || !c.enabled || c.destroyed()) return false;
    const auto& owner = c.gameObject();
    return owner.activeInHierarchy() && (!templatesAwake || !owner.isTemplate());
}

namespace {

constexpr int kTrailFrom = 4096;          // objects in a walk from which it keeps a trail
constexpr std::size_t kTrailLead = 16;    // how many objects ahead the walk fetches
constexpr std::size_t kColliderLead = 8;  // and the colliders of the objects ahead
static_assert(kColliderLead <= kTrailLead, "the last trail is padded for the objects ahead");
constexpr std::size_t kCollidersAhead = 16;  // the pass over the colliders

// What the walk reads of an object sits in its first 80 bytes (see GameObject): two lines at most.
void FetchObject(const GameObject* object) {
    const auto* bytes = reinterpret_cast<const char*>(object);
    __builtin_prefetch(bytes);
    __builtin_prefetch(bytes + 79);
}

void FetchCollider(const void* collider) {
    const auto* bytes = reinterpret_cast<const char*>(collider);
    __builtin_prefetch(bytes, 1);
    __builtin_prefetch(bytes + 64, 1);
}

}  // namespace

const GameObject* PhysicsWorld::FirstActive(const GameObject* object) {
    while (object && !object->activeInHierarchy())
        [[unlikely]] {
            Skip(object);
            object = object->nextColliderSibling();
        }
    return object;
}

void PhysicsWorld::Skip(const GameObject* object) {
    skipped_.push_back(object);
}

void PhysicsWorld::NoteNewZone(Collider2D* collider) {
    newZones_.push_back(collider);
}

template <bool kTrailing>
void PhysicsWorld::Walk() {
    // Depth first in hierarchy order, without recursion: down to the first active child, else on
    // to the next active sibling, else back up; only through subtrees that carry colliders, so
    // the numbers keep the drawing order of the objects that matter here; the scene first, then
    // the objects kept across loads. frames[d + 1] is the world transform at depth d.
    //
    // What the walk writes it writes through plain pointers held here: through the vectors, each
    // store of a pointer (the trail's) would make the compiler fetch every vector's storage anew.
    Entry* const entries = bounds_.entries.data();
    Coarse* const coarse = bounds_.coarse.data();
    TrailStop* trail = trail_.data();
    std::size_t trailRoom = trail_.size();
    std::size_t trailCount = 0;
    const std::size_t lastCount = lastTrailCount_;
    auto& world = World::current();
    if constexpr (kTrailing) {
        // The last trail ends in stops that name the scene's holder, one more than the walk
        // fetches ahead (it may reach the trail's very end): near the end the fetches need no
        // check of where the trail ends.
        constexpr std::size_t kPadding = kTrailLead + 1;
        if (lastTrail_.size() < lastCount + kPadding) lastTrail_.resize(lastCount + kPadding);
        const GameObject* holder = &world.sceneRoot();
        std::fill_n(lastTrail_.begin() + static_cast<std::ptrdiff_t>(lastCount), kPadding,
                    TrailStop{holder, holder});
    }
    const TrailStop* const last = lastTrail_.data();
    std::size_t lastAt = 0;  // the place in the last trail this walk has reached (up to its end)
    if (frames_.empty()) frames_.resize(8);
    frames_[0] = {{0, 0}, {1, 1}};
    Frame* frames = frames_.data();
    std::size_t frameRoom = frames_.size();
    int order = 0;
    std::size_t walked = 0;  // colliders synced

    for (const GameObject* holder : {&world.sceneRoot(), &world.keptRoot()}) {
        const GameObject* object = FirstActive(holder->firstColliderChild());
        std::size_t depth = 0;
        while (object) {
            if constexpr (kTrailing) {
                // Line the last trail up with this object: objects added or removed since shift
                // it. One with colliders finds its stop through its first collider; one without
                // (or a new one) leaves the trail where it is, for the next object to match.
                bool lined = lastAt < lastCount && last[lastAt].object == object;
                if (!lined) {
                    if (const Collider2D* c = object->firstCollider_) {
                        const std::uint32_t stop =
                            entries[static_cast<std::size_t>(c->index_)].stop;
                        if (stop < lastCount && last[stop].object == object) {
                            lastAt = stop;
                            lined = true;
                        }
                    }
                }
                if (trailCount == trailRoom) {
                    trail_.resize(std::max<std::size_t>(256, trailRoom * 2));
                    trail = trail_.data();
                    trailRoom = trail_.size();
                }
                // An object without colliders stands in for its first collider: fetching it once
                // more is free, and the walk takes no branch on it.
                const Collider2D* first = object->firstCollider_;
                trail[trailCount++] = {object, first ? static_cast<const void*>(first) : object};
                FetchObject(last[lastAt + kTrailLead].object);
                FetchCollider(last[lastAt + kColliderLead].collider);
                if (lined) ++lastAt;
            }
            if (depth + 2 > frameRoom) {
                frames_.resize(frameRoom * 2);
                frames = frames_.data();
                frameRoom = frames_.size();
            }
            const Frame& up = frames[depth];
            Frame& here = frames[depth + 1];
            const Vec3& localPosition = object->localPosition();
            const Vec3& localScale = object->localScale();
            here.position = {up.position.x + localPosition.x * up.scale.x,
                             up.position.y + localPosition.y * up.scale.y};
            here.scale = {up.scale.x * localScale.x, up.scale.y * localScale.y};
            const int myOrder = order++;
            const auto stop = static_cast<std::uint32_t>(trailCount - 1);
            for (Collider2D* c = object->firstCollider_; c; c = c->nextOnOwner_) {
                const auto at = static_cast<std::size_t>(c->index_);
                // Boxes, nearly every collider, are synced here without a call.
                const Bounds b = c->box_ ? static_cast<BoxCollider2D*>(c)->BoxCollider2D::Sync(
                                               here.position, here.scale)
                                         : c->Sync(here.position, here.scale);
                Entry& e = entries[at];
                e.minX = b.minX;
                e.minY = b.minY;
                e.negMaxX = -b.maxX;
                e.negMaxY = -b.maxY;
                e.drawOrder = myOrder;
                if constexpr (kTrailing) e.stop = stop;
                coarse[at] = CoarseOf(b.minX, b.minY, -b.maxX, -b.maxY);
                if (!c->synced_) c->synced_ = true;
                // The walk has the collider at hand: a zone that is new here is noted now, so
                // that no pass over all colliders has to look for it afterwards.
                if (c->isTrigger && !c->zoneTracked_) [[unlikely]]
                    NoteNewZone(c);
                ++walked;
            }
            if (const GameObject* child = FirstActive(object->firstColliderChild())) {
                object = child;
                ++depth;
                continue;
            }
            for (;;) {
                if (const GameObject* sibling = FirstActive(object->nextColliderSibling())) {
                    object = sibling;
                    break;
                }
                if (depth == 0) {
                    object = nullptr;
                    break;
                }
                object = object->parent();
                --depth;
            }
        }
    }
    trailCount_ = trailCount;
    lastWalked_ = order;
    walkedColliders_ = walked;
}

std::size_t PhysicsWorld::LookThroughSkipped() {
    // The templates and every subtree the walk passed by, inactive children and all: what
    // colliders they hold and which of them are new zones.
    std::size_t count = 0;
    auto look = [&](const GameObject* root) {
        const GameObject* object = root;
        for (;;) {
            for (Collider2D* c = object->firstCollider_; c; c = c->nextOnOwner_) {
                if (c->isTrigger && !c->zoneTracked_) newZones_.push_back(c);
                ++count;
            }
            if (const GameObject* child = object->firstColliderChild_) {
                object = child;
                continue;
            }
            while (object != root && !object->nextColliderSibling_)
                object = object->parent_;
            if (object == root) return;
            object = object->nextColliderSibling_;
        }
    };
    for (const GameObject* root : skipped_)
        look(root);
    const GameObject& templates = World::current().templateRoot();
    for (const GameObject* o = templates.firstColliderChild_; o; o = o->nextColliderSibling_)
        look(o);
    return count;
}

void PhysicsWorld::Step() {
    // Where every active object is, front to back, in hierarchy order: the walk syncs the
    // colliders of the objects it passes. Colliders of inactive objects keep their last shapes.
    // The trail pays only where the walk's objects no longer fit in the cache together; below
    // that, keeping it costs more than the waits it saves.
    const bool trailing = lastWalked_ >= kTrailFrom;
    trail_.swap(lastTrail_);
    lastTrailCount_ = trailing ? trailCount_ : 0;
    skipped_.clear();
    newZones_.clear();
    trailing ? Walk<true>() : Walk<false>();

    // A collider becomes a zone when its data says so, which may be after it was added; zones
    // join in list order. The walk noted the new ones among the colliders it synced; when it and
    // the subtrees it passed by account for every collider, those are all there are. Otherwise
    // (a collider on an object outside every holder) the list is looked through as a whole.
    const std::size_t n = colliders_.size();
    if (walkedColliders_ + LookThroughSkipped() == n) {
        std::sort(newZones_.begin(), newZones_.end(),
                  [](const Collider2D* a, const Collider2D* b) { return a->index_ < b->index_; });
        for (Collider2D* c : newZones_) {
            c->zoneTracked_ = true;
            triggers_.push_back({c, {}, {}});
        }
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            // The colliders lie all over the heap: fetch ahead.
            if (i + kCollidersAhead < n)
                __builtin_prefetch(&colliders_[i + kCollidersAhead]->isTrigger);
            Collider2D* c = colliders_[i];
            if (c->isTrigger && !c->zoneTracked_) {
                c->zoneTracked_ = true;
                triggers_.push_back({c, {}, {}});
            }
        }
    }

    // Enter events: overlapping now and not at the last step. Notifications are collected first
    // and delivered after the walk, since a handler may destroy or disable colliders.
    entered_.clear();
    enteredZone_.clear();
    // Nothing the pass calls can switch the templates' holder: it is read once.
    const bool templatesAwake = World::current().templateRoot().activeInHierarchy();
    for (auto& t : triggers_) {
        t.now.clear();
        if (!Live(*t.trigger)) {
            t.inside.clear();
            continue;
        }
        const Bounds zone = bounds_[static_cast<std::size_t>(t.trigger->index_)];
        // The bounds test of Collider2D::Overlaps, on the packed copy (both sides are synced).
        // A shape that overlaps the zone reaches past the zone's left edge with its right one,
        // and so on: the coarse test of a point, with the zone's edges crosswise.
        const Entry* entries = bounds_.entries.data();
        auto overlaps = [&zone, entries](std::size_t i) {
            const Entry& e = entries[i];
            return (zone.minX <= -e.negMaxX) & (e.minX <= zone.maxX) & (zone.minY <= -e.negMaxY) &
                   (e.minY <= zone.maxY);
        };
        const std::size_t count =
            GatherCoarse(CoarseOf(zone.maxX, zone.maxY, -zone.minX, -zone.minY), overlaps);
        for (std::size_t k = 0; k < count; ++k) {
            Collider2D* c = colliders_[candidates_[k]];
            if (c == t.trigger || c->isTrigger || !Live(*c, templatesAwake)) continue;
            t.now.push_back(c->serial());
            if (!std::binary_search(t.inside.begin(), t.inside.end(), c->serial())) {
                entered_.push_back(c);
                enteredZone_.push_back(t.trigger);
            }
        }
        std::sort(t.now.begin(), t.now.end());
        t.inside.swap(t.now);
    }
    for (std::size_t i = 0; i < entered_.size(); ++i) {
        Collider2D* zone = enteredZone_[i];
        Collider2D* other = entered_[i];
        for (const auto& c : zone->gameObject().components()) {
            if ((c->hooks() & kHookTrigger) && c->isActiveAndEnabled()) c->OnTriggerEnter2D(*other);
        }
        for (const auto& c : other->gameObject().components()) {
            if ((c->hooks() & kHookTrigger) && c->isActiveAndEnabled()) c->OnTriggerEnter2D(*zone);
        }
    }
}

void PhysicsWorld::FetchGathered(std::size_t count) const {
    // The colliders that passed and their objects lie far apart in memory: fetch them all at
    // once rather than one after the other (the entry names the object, so that fetching it
    // does not wait for the collider).
    const Entry* const entries = bounds_.entries.data();
    Collider2D* const* const colliders = colliders_.data();
    const std::uint32_t* const candidates = candidates_.data();
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint32_t place = candidates[k];
        __builtin_prefetch(colliders[place]);
        __builtin_prefetch(entries[place].owner);
    }
}

template <class Inside>
std::size_t PhysicsWorld::GatherFull(Inside inside) const {
    const std::size_t n = bounds_.size();
    std::uint32_t* candidates = candidates_.data();
    std::size_t count = 0;
    for (std::size_t i = 0; i < n; ++i) {
        candidates[count] = static_cast<std::uint32_t>(i);
        count += inside(i) ? 1 : 0;
    }
    FetchGathered(count);
    return count;
}

template <class Inside>
std::size_t PhysicsWorld::GatherCoarse(const Coarse& at, Inside inside) const {
    const std::size_t n = bounds_.size();
    std::uint32_t* candidates = candidates_.data();
    std::size_t count = 0;
    // First the coarse edges, which hold every collider the full ones hold and a few more.
    const Coarse* coarse = bounds_.coarse.data();
    std::size_t i = 0;
#if defined(__SSE2__)
    // Sixteen colliders a step, two to a comparison; the results narrowed to a byte an edge,
    // then to a bit a collider that is inside all four.
    std::uint64_t lanes = 0;
    std::memcpy(&lanes, &at, sizeof lanes);
    const __m128i p = _mm_set1_epi64x(static_cast<long long>(lanes));
    const __m128i zero = _mm_setzero_si128();
    const auto* from = reinterpret_cast<const __m128i*>(coarse);
    auto four = [&](std::size_t k) {  // the colliders k to k + 3: 0 in a lane where inside
        const __m128i a = _mm_cmplt_epi16(p, _mm_loadu_si128(from + k / 2));
        const __m128i b = _mm_cmplt_epi16(p, _mm_loadu_si128(from + k / 2 + 1));
        return _mm_cmpeq_epi32(_mm_packs_epi16(a, b), zero);
    };
    for (; i + 16 <= n; i += 16) {
        const __m128i in0 = four(i), in1 = four(i + 4), in2 = four(i + 8), in3 = four(i + 12);
        auto passed = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_packs_epi16(_mm_packs_epi32(in0, in1), _mm_packs_epi32(in2, in3))));
        // Most steps pass none or one, which way is a toss: the first two are taken without a
        // branch (a place is written either way, the count moves on only for a real one).
        for (int k = 0; k < 2; ++k) {
            candidates[count] = static_cast<std::uint32_t>(
                i + static_cast<std::size_t>(__builtin_ctz(passed | 0x10000u)));
            count += passed != 0 ? 1 : 0;
            passed &= passed - 1;
        }
        while (passed)
            [[unlikely]] {
                candidates[count++] =
                    static_cast<std::uint32_t>(i + static_cast<std::size_t>(__builtin_ctz(passed)));
                passed &= passed - 1;
            }
    }
#endif
    for (; i < n; ++i) {
        const Coarse& c = coarse[i];
        const bool out = (at.minX < c.minX) | (at.minY < c.minY) | (at.negMaxX < c.negMaxX) |
                         (at.negMaxY < c.negMaxY);
        candidates[count] = static_cast<std::uint32_t>(i);
        count += out ? 0 : 1;
    }
    // Then the full edges of those that passed, kept in place.
    const std::size_t passedCoarse = count;
    count = 0;
    for (std::size_t k = 0; k < passedCoarse; ++k) {
        const std::uint32_t place = candidates[k];
        candidates[count] = place;
        count += inside(place) ? 1 : 0;
    }
    FetchGathered(count);
    return count;
}

std::size_t PhysicsWorld::GatherUnder(Vec2 point) const {
    // The bounds test of Collider2D::OverlapPoint, on the packed copy: outside when the point is
    // below a left or bottom edge, or (negated) below a negated right or top edge.
    const Entry* entries = bounds_.entries.data();
    const float x = point.x, y = point.y, negX = -point.x, negY = -point.y;
    auto inside = [=](std::size_t i) {
        const Entry& e = entries[i];
        return !((x < e.minX) | (y < e.minY) | (negX < e.negMaxX) | (negY < e.negMaxY));
    };
    // A point with a NaN is below nothing, so it reaches every collider's own test.
    if (x == x && y == y) return GatherCoarse(CoarseOf(x, y, negX, negY), inside);
    return GatherFull(inside);
}

template <class Each>
void PhysicsWorld::ForEachUnder(Vec2 point, Each each) const {
    const std::size_t count = GatherUnder(point);
    if (count == 0) return;
    // Every listed collider is of this world; nothing `each` does switches its templates.
    const bool templatesAwake =
        colliders_[candidates_[0]]->gameObject().world().templateRoot().activeInHierarchy();
    for (std::size_t k = 0; k < count; ++k) {
        Collider2D* c = colliders_[candidates_[k]];
        // The packed bounds are the collider's own: only the shape's test is left, and a box
        // (nearly every collider) fills its bounds.
        if (c->synced_ && (c->box_ || c->ContainsSynced(point)) && Live(*c, templatesAwake))
            each(c);
    }
}

void PhysicsWorld::OverlapPointUnordered(Vec2 point, std::vector<Collider2D*>& hits) const {
    hits.clear();
    ForEachUnder(point, [&hits](Collider2D* c) { hits.push_back(c); });
}

bool PhysicsWorld::InFront(const Collider2D* a, const Collider2D* b) const {
    // Serials are never shared, so the order is total: there is one answer.
    const int orderA = DrawOrderAt(*a), orderB = DrawOrderAt(*b);
    if (orderA != orderB) return orderA > orderB;
    return a->serial() < b->serial();
}

void PhysicsWorld::OverlapPointAll(Vec2 point, std::vector<Collider2D*>& hits) const {
    OverlapPointUnordered(point, hits);
    // A plain sort gives the one answer and needs no scratch memory, where a stable sort would
    // ask the heap on every touch.
    std::sort(hits.begin(), hits.end(),
              [this](const Collider2D* a, const Collider2D* b) { return InFront(a, b); });
}

std::vector<Collider2D*> PhysicsWorld::OverlapPointAll(Vec2 point) const {
    std::vector<Collider2D*> hits;
    OverlapPointAll(point, hits);
    return hits;
}

Collider2D* PhysicsWorld::OverlapPoint(Vec2 point) const {
    // The front one of what OverlapPointAll would list, without a list: a single touch asks the
    // heap for nothing.
    Collider2D* front = nullptr;
    ForEachUnder(point, [&](Collider2D* c) {
        if (!front || InFront(c, front)) front = c;
    });
    return front;
}

}  // namespace engine
