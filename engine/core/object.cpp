#include "engine/core/object.hpp"

#include "engine/core/world.hpp"
#include "engine/data/registry.hpp"

namespace engine {

std::uint32_t detail::NewComponentClass() {
    static std::uint32_t last = 0;
    return ++last;
}

void GameObject::setTag(std::string tag) {
    const bool was = tag_ == World::kMainCameraTag;
    tag_ = std::move(tag);
    const bool is = tag_ == World::kMainCameraTag;
    if (was != is) world_->NoteMainCameraTag(*this, is);
}

bool Component::isActiveAndEnabled() const {
    return enabled && !destroyed_ && owner_->activeInHierarchy();
}

GameObject::GameObject(World& world, std::string name) : world_(&world), name_(std::move(name)) {}

// 240 bytes on a 64-bit machine, no more: a block of 256 would put the walk's part of every object
// on the same few cache sets (objects 256 bytes apart), and a scene of 20,000 balloons walks
// 80,000 of them a frame.
static_assert(sizeof(void*) != 8 || sizeof(GameObject) <= 240);

// The components go before the object's own fields, as they always have: a component's
// destructor may still look at its object.
GameObject::~GameObject() {
    components_.Clear();
}

void ComponentList::Reserve(std::uint32_t capacity) {
    if (capacity <= capacity_) return;
    auto* room = static_cast<Entry*>(AllocateSceneMemory(capacity * sizeof(Entry)));
    for (std::uint32_t i = 0; i < size_; ++i) {
        new (room + i) Entry(std::move(data_[i]));
        data_[i].~Entry();
    }
    if (data_ != reinterpret_cast<Entry*>(inline_))
        FreeSceneMemory(data_, capacity_ * sizeof(Entry));
    data_ = room;
    capacity_ = capacity;
}

void ComponentList::Clear() {
    // A component's destructor may look at the list: each entry goes only once its component has.
    for (std::uint32_t i = 0; i < size_; ++i)
        data_[i].component.reset();
    for (std::uint32_t i = 0; i < size_; ++i)
        data_[i].~Entry();
    if (data_ != reinterpret_cast<Entry*>(inline_))
        FreeSceneMemory(data_, capacity_ * sizeof(Entry));
    data_ = reinterpret_cast<Entry*>(inline_);
    size_ = 0;
    capacity_ = 1;
}

bool GameObject::isTemplate() const {
    return IsChildOf(&world_->templateRoot());
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    RefreshActiveInHierarchy();
}

void GameObject::RefreshActiveInHierarchy() {
    std::vector<GameObject*> changed;
    UpdateActiveFlags(changed);
    // A move between two active parents (a toy freed by a pop) changes no flag: nothing to tell.
    if (!changed.empty()) world_->NotifyActivityChanged(changed);
}

// Sets the flags of the whole subtree first, so that a component woken by the change already sees
// every child of its object active.
// An object whose flag stays as it was keeps its subtree as it was too.
void GameObject::UpdateActiveFlags(std::vector<GameObject*>& changed) {
    for (GameObject* o = this; o;) {
        const bool parentActive = o->parent_ ? o->parent_->activeInHierarchy_ : o->isRootHolder_;
        const bool now = o->activeSelf_ && parentActive;
        const bool flips = now != o->activeInHierarchy_;
        if (flips) {
            o->activeInHierarchy_ = now;
            changed.push_back(o);
        }
        o = NextInTree(*this, *o, flips);
    }
}

Vec3 GameObject::lossyScale() const {
    Vec3 scale = localScale_;
    for (auto* p = parent(); p; p = p->parent())
        scale = scale * p->localScale_;
    return scale;
}

Vec3 GameObject::position() const {
    if (auto* p = parent()) return p->TransformPoint(localPosition_);
    return localPosition_;
}

Vec3 GameObject::TransformPoint(const Vec3& local) const {
    return position() + local * lossyScale();
}

Vec3 GameObject::InverseTransformPoint(const Vec3& world) const {
    return DivideSafe(world - position(), lossyScale());
}

void GameObject::setPosition(const Vec3& world) {
    if (auto* p = parent()) {
        localPosition_ = p->InverseTransformPoint(world);
    } else {
        localPosition_ = world;
    }
    NoteChildChange();
}

void GameObject::LinkColliderChild() {
    // After the nearest earlier sibling that is on the list; a new last child (the common case)
    // goes straight to the end.
    GameObject* after = nullptr;
    if (!nextSibling_) {
        after = parent_->lastColliderChild_;
    } else {
        for (auto* s = prevSibling_; s && !after; s = s->prevSibling_)
            after = s->subtreeColliders_ > 0 ? s : nullptr;
    }
    prevColliderSibling_ = after;
    nextColliderSibling_ = after ? after->nextColliderSibling_ : parent_->firstColliderChild_;
    (after ? after->nextColliderSibling_ : parent_->firstColliderChild_) = this;
    (nextColliderSibling_ ? nextColliderSibling_->prevColliderSibling_
                          : parent_->lastColliderChild_) = this;
}

void GameObject::UnlinkColliderChild() {
    (prevColliderSibling_ ? prevColliderSibling_->nextColliderSibling_
                          : parent_->firstColliderChild_) = nextColliderSibling_;
    (nextColliderSibling_ ? nextColliderSibling_->prevColliderSibling_
                          : parent_->lastColliderChild_) = prevColliderSibling_;
    prevColliderSibling_ = nextColliderSibling_ = nullptr;
}

void GameObject::AddSubtreeColliders(int delta) {
    for (GameObject* o = this; o; o = o->parent_) {
        const bool had = o->subtreeColliders_ > 0;
        o->subtreeColliders_ += delta;
        const bool has = o->subtreeColliders_ > 0;
        if (o->parent_ && had != has) {
            if (has) {
                o->LinkColliderChild();
            } else {
                o->UnlinkColliderChild();
            }
        }
    }
}

void GameObject::Unlink() {
    if (!parent_) return;
    if (subtreeColliders_ > 0) {
        UnlinkColliderChild();
        parent_->AddSubtreeColliders(-subtreeColliders_);
    }
    (prevSibling_ ? prevSibling_->nextSibling_ : parent_->firstChild_) = nextSibling_;
    (nextSibling_ ? nextSibling_->prevSibling_ : parent_->lastChild_) = prevSibling_;
    --parent_->childCount_;
    ++parent_->childChanges_;
    parent_ = prevSibling_ = nextSibling_ = nullptr;
}

void GameObject::LinkLast(GameObject* parent) {
    parent_ = parent;
    prevSibling_ = parent->lastChild_;
    nextSibling_ = nullptr;
    (prevSibling_ ? prevSibling_->nextSibling_ : parent->firstChild_) = this;
    parent->lastChild_ = this;
    ++parent->childCount_;
    ++parent->childChanges_;
    if (subtreeColliders_ > 0) {
        LinkColliderChild();
        parent->AddSubtreeColliders(subtreeColliders_);
    }
}

void GameObject::LinkFirst(GameObject* parent) {
    parent_ = parent;
    prevSibling_ = nullptr;
    nextSibling_ = parent->firstChild_;
    (nextSibling_ ? nextSibling_->prevSibling_ : parent->lastChild_) = this;
    parent->firstChild_ = this;
    ++parent->childCount_;
    ++parent->childChanges_;
    if (subtreeColliders_ > 0) {
        LinkColliderChild();
        parent->AddSubtreeColliders(subtreeColliders_);
    }
}

void GameObject::SetParent(GameObject* newParent, bool worldPositionStays) {
    if (isRootHolder_) return;
    GameObject* target = newParent;
    if (!target) {
        // A root stays in the part of the world it was in: kept objects stay kept, templates stay
        // templates, everything else joins the active scene.
        if (IsChildOf(&world_->keptRoot())) {
            target = &world_->keptRoot();
        } else if (IsChildOf(&world_->templateRoot())) {
            target = &world_->templateRoot();
        } else {
            target = &world_->sceneRoot();
        }
    }
    if (target == parent_ || target == this || target->IsChildOf(this)) return;
    const Vec3 world = position();
    const Vec3 scale = lossyScale();
    Unlink();
    LinkLast(target);
    // The link has told the new parent; the place written below follows before anyone can look.
    if (worldPositionStays) {
        // As setPosition() and the scale's own division would, with the new parent's world scale
        // worked out once for both.
        if (auto* p = parent()) {
            const Vec3 parentScale = p->lossyScale();
            localPosition_ = DivideSafe(world - p->position(), parentScale);
            localScale_ = DivideSafe(scale, parentScale);
        } else {
            localPosition_ = world;
            localScale_ = scale;
        }
    }
    RefreshActiveInHierarchy();
}

GameObject* GameObject::child(int index) const {
    if (index < 0 || index >= childCount_) return nullptr;
    auto* c = firstChild_;
    while (index-- > 0)
        c = c->nextSibling_;
    return c;
}

void GameObject::SetAsFirstSibling() {
    if (!parent_ || parent_->firstChild_ == this) return;
    auto* p = parent_;
    Unlink();
    LinkFirst(p);
}

void GameObject::SetAsLastSibling() {
    if (!parent_ || parent_->lastChild_ == this) return;
    auto* p = parent_;
    Unlink();
    LinkLast(p);
}

int GameObject::siblingIndex() const {
    int index = 0;
    for (auto* s = prevSibling_; s; s = s->prevSibling_)
        ++index;
    return index;
}

bool GameObject::IsChildOf(const GameObject* ancestor) const {
    for (auto* p = parent_; p; p = p->parent_) {
        if (p == ancestor) return true;
    }
    return false;
}

GameObject* GameObject::FindChild(std::string_view path) const {
    const GameObject* current = this;
    while (!path.empty() && current) {
        const auto slash = path.find('/');
        const auto name = path.substr(0, slash);
        GameObject* found = nullptr;
        for (auto* c = current->firstChild_; c; c = c->nextSibling_) {
            if (c->name_ == name) {
                found = c;
                break;
            }
        }
        current = found;
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return const_cast<GameObject*>(current == this ? nullptr : current);
}

GameObject* FindFromRoots(std::span<GameObject* const> roots, std::string_view path) {
    const auto slash = path.find('/');
    const auto first = path.substr(0, slash);
    for (auto* root : roots) {
        if (root->name() != first) continue;
        if (slash == std::string_view::npos) return root;
        return root->FindChild(path.substr(slash + 1));
    }
    return nullptr;
}

Component* GameObject::AddComponent(std::unique_ptr<Component> component) {
    auto* c = component.get();
    c->owner_ = this;
    if (!c->type_) c->type_ = Registry::Global().Find(typeid(*c));
    if (c->type_ && c->hooks_ == 0) c->hooks_ = c->type_->hooks;
    if (c->type_ && c->class_ == 0) c->class_ = c->type_->classId;
    components_.Add(std::move(component), c->class_);
    world_->Register(*c);
    if (activeInHierarchy_) world_->Awake(*c);
    return c;
}

}  // namespace engine
