#include "engine/physics/physics.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/world.hpp"

namespace engine {

bool Collider2D::OverlapPoint(Vec2 point) const {
    if (!synced_) return false;
    if (point.x < minX_ || point.x > maxX_ || point.y < minY_ || point.y > maxY_) return false;
    return ContainsSynced(point);
}

bool Collider2D::Overlaps(const Collider2D& other) const {
    // Bounds overlap is exact for boxes and close enough for the zones a game places.
    return synced_ && other.synced_ && minX_ <= other.maxX_ && other.minX_ <= maxX_ &&
           minY_ <= other.maxY_ && other.minY_ <= maxY_;
}

void BoxCollider2D::Sync(const Vec3& position, const Vec3& scale) {
    const float cx = position.x + offset.x * scale.x;
    const float cy = position.y + offset.y * scale.y;
    const float hx = std::fabs(size.x * scale.x) * 0.5f;
    const float hy = std::fabs(size.y * scale.y) * 0.5f;
    SetBounds(cx - hx, cy - hy, cx + hx, cy + hy);
    synced_ = true;
}

bool BoxCollider2D::ContainsSynced(Vec2) const {
    return true;
}

void CircleCollider2D::Sync(const Vec3& position, const Vec3& scale) {
    cx_ = position.x + offset.x * scale.x;
    cy_ = position.y + offset.y * scale.y;
    r_ = radius * std::max(std::fabs(scale.x), std::fabs(scale.y));
    SetBounds(cx_ - r_, cy_ - r_, cx_ + r_, cy_ + r_);
    synced_ = true;
}

bool CircleCollider2D::ContainsSynced(Vec2 p) const {
    const float dx = p.x - cx_, dy = p.y - cy_;
    return dx * dx + dy * dy <= r_ * r_;
}

void PhysicsWorld::Add(Collider2D& collider) {
    collider.index_ = static_cast<int>(colliders_.size());
    colliders_.push_back(&collider);
}

void PhysicsWorld::Remove(Collider2D& collider) {
    if (collider.index_ < 0) return;
    // Swap-remove keeps removal constant-time; hit order never depends on this list's order.
    const auto index = static_cast<std::size_t>(collider.index_);
    colliders_[index] = colliders_.back();
    colliders_[index]->index_ = collider.index_;
    colliders_.pop_back();
    collider.index_ = -1;
    std::erase_if(triggers_, [&](const TriggerState& t) { return t.trigger == &collider; });
}

bool PhysicsWorld::Live(const Collider2D& c) const {
    return c.synced_ && c.isActiveAndEnabled() && !c.gameObject().isTemplate();
}

void PhysicsWorld::SyncTree(GameObject& object, const Vec3& parentPosition, const Vec3& parentScale,
                            int& order) {
    const Vec3 position = parentPosition + object.localPosition() * parentScale;
    const Vec3 scale = parentScale * object.localScale();
    const int myOrder = order++;
    if (object.colliderCount() > 0) {
        for (const auto& c : object.components()) {
            if (!c->isCollider()) continue;
            auto* collider = static_cast<Collider2D*>(c.get());
            collider->Sync(position, scale);
            collider->drawOrder_ = myOrder;
        }
    }
    for (auto* child = object.firstChild(); child; child = child->nextSibling()) {
        if (child->activeInHierarchy()) SyncTree(*child, position, scale, order);
    }
}

void PhysicsWorld::Step() {
    auto& world = World::current();
    int order = 0;
    const Vec3 origin{0, 0, 0}, unit{1, 1, 1};
    for (auto* holder : {&world.sceneRoot(), &world.keptRoot()}) {
        for (auto* root = holder->firstChild(); root; root = root->nextSibling()) {
            if (root->activeInHierarchy()) SyncTree(*root, origin, unit, order);
        }
    }

    // A collider becomes a zone when its data says so, which may be after it was added.
    for (auto* c : colliders_) {
        if (c->isTrigger && !c->zoneTracked_) {
            c->zoneTracked_ = true;
            triggers_.push_back({c, {}, {}});
        }
    }

    // Enter events: overlapping now and not at the last step. Notifications are collected first
    // and delivered after the walk, since a handler may destroy or disable colliders.
    entered_.clear();
    enteredZone_.clear();
    for (auto& t : triggers_) {
        t.now.clear();
        if (!Live(*t.trigger)) {
            t.inside.clear();
            continue;
        }
        for (auto* c : colliders_) {
            if (c == t.trigger || c->isTrigger || !Live(*c) || !t.trigger->Overlaps(*c)) continue;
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

void PhysicsWorld::OverlapPointUnordered(Vec2 point, std::vector<Collider2D*>& hits) const {
    hits.clear();
    for (auto* c : colliders_) {
        if (c->OverlapPoint(point) && Live(*c)) hits.push_back(c);
    }
}

void PhysicsWorld::OverlapPointAll(Vec2 point, std::vector<Collider2D*>& hits) const {
    OverlapPointUnordered(point, hits);
    std::stable_sort(hits.begin(), hits.end(), [](const Collider2D* a, const Collider2D* b) {
        if (a->drawOrder_ != b->drawOrder_) return a->drawOrder_ > b->drawOrder_;
        return a->serial() < b->serial();
    });
}

std::vector<Collider2D*> PhysicsWorld::OverlapPointAll(Vec2 point) const {
    std::vector<Collider2D*> hits;
    OverlapPointAll(point, hits);
    return hits;
}

Collider2D* PhysicsWorld::OverlapPoint(Vec2 point) const {
    std::vector<Collider2D*> hits;
    OverlapPointAll(point, hits);
    return hits.empty() ? nullptr : hits.front();
}

}  // namespace engine
