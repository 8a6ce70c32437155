#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/scene_memory.hpp"

namespace engine {

class Collider2D;
class Component;
class GameObject;
class World;

// An object's components in the order they were added, each with its concrete class and whether
// it is destroyed kept beside its pointer: a look-up by type then reads only the component it
// returns, not every component it passes over (each one a cache line of its own). Most objects of
// a balloon, a toy or a pool element carry one component, and its entry lives in the object itself;
// longer lists take their room from the scene memory, so a copy asks the heap for none of them.
class ComponentList {
  public:
    struct Entry {
        std::unique_ptr<Component> component;
        std::uint32_t concreteClass = 0;
        bool destroyed = false;
    };

    // Walks the components as owning pointers, the way callers have always seen them.
    class Iterator {
      public:
        using value_type = std::unique_ptr<Component>;
        using reference = const std::unique_ptr<Component>&;
        using pointer = const std::unique_ptr<Component>*;
        using difference_type = std::ptrdiff_t;
        using iterator_category = std::forward_iterator_tag;

        Iterator() = default;
        explicit Iterator(const Entry* at) : at_(at) {}
        reference operator*() const { return at_->component; }
        pointer operator->() const { return &at_->component; }
        Iterator& operator++() {
            ++at_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator was = *this;
            ++at_;
            return was;
        }
        bool operator==(const Iterator& other) const = default;

      private:
        const Entry* at_ = nullptr;
    };

    ComponentList() = default;
    ComponentList(const ComponentList&) = delete;
    ComponentList& operator=(const ComponentList&) = delete;
    ~ComponentList() { Clear(); }

    Iterator begin() const { return Iterator(data_); }
    Iterator end() const { return Iterator(data_ + size_); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const std::unique_ptr<Component>& operator[](std::size_t index) const {
        return data_[index].component;
    }

  private:
    friend class GameObject;
    friend class World;

    std::span<Entry> entries() const { return {data_, size_}; }
    void Add(std::unique_ptr<Component> component, std::uint32_t concreteClass) {
        if (size_ == capacity_) Reserve(2 * capacity_);
        new (data_ + size_) Entry{std::move(component), concreteClass, false};
        ++size_;
    }
    void Reserve(std::uint32_t capacity);
    // Destroys the components first to last and gives the room back.
    void Clear();
    void MarkDestroyed(const Component& component) {
        for (auto& entry : entries()) {
            if (entry.component.get() == &component) entry.destroyed = true;
        }
    }

    Entry* data_ = reinterpret_cast<Entry*>(inline_);
    std::uint32_t size_ = 0;
    std::uint32_t capacity_ = 1;
    alignas(Entry) unsigned char inline_[sizeof(Entry)];
};

// A scene object: name, tag, active flag, a transform (local position and scale under its parent)
// and components. Children are kept in an intrusive list so that adding, removing and reordering a
// child costs the same however many siblings it has (a holder may carry thousands of balloons).
class GameObject {
  public:
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    ~GameObject();

    static void* operator new(std::size_t size) { return AllocateSceneMemory(size); }
    static void operator delete(void* block, std::size_t size) noexcept {
        FreeSceneMemory(block, size);
    }

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag);
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }

    // Unique for the whole run, never reused: the id the headless dump shows.
    std::uint64_t id() const { return serial_; }
    ObjectRef ref() const { return ObjectRef(this); }
    World& world() const { return *world_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    // Deactivating stops every sequence and pending invoke of the object's subtree; activating for
    // the first time runs the creation step of components that never had it.
    void SetActive(bool active);

    // A template lives outside every scene: never updated, never found, never hit.
    bool isTemplate() const;
    bool destroyPending() const { return destroyPending_; }

    // Transform.
    const Vec3& localPosition() const { return localPosition_; }
    void setLocalPosition(const Vec3& p) {
        localPosition_ = p;
        NoteChildChange();
    }
    const Vec3& localScale() const { return localScale_; }
    void setLocalScale(const Vec3& s) { localScale_ = s; }
    Vec3 position() const;  // world position
    void setPosition(const Vec3& world);
    Vec3 lossyScale() const;  // world scale
    Vec3 InverseTransformPoint(const Vec3& world) const;
    Vec3 TransformPoint(const Vec3& local) const;

    // Hierarchy. The parent of a root is null.
    GameObject* parent() const;
    void SetParent(GameObject* parent, bool worldPositionStays = true);
    int childCount() const { return childCount_; }
    GameObject* child(int index) const;  // null when out of range
    GameObject* firstChild() const { return firstChild_; }
    GameObject* nextSibling() const { return nextSibling_; }
    GameObject* lastChild() const { return lastChild_; }
    GameObject* previousSibling() const { return prevSibling_; }
    // Counts every change to the object's children as a list (one joining, leaving or moving in
    // the order) and to their local positions: whoever walked the children once can tell that
    // they stand as walked without walking them again. Only ever grows (wrapping round at 2^32:
    // compare counts for equality, never for order).
    std::uint32_t childChanges() const { return childChanges_; }
    void SetAsFirstSibling();
    void SetAsLastSibling();
    int siblingIndex() const;
    // A direct or deeper descendant by a slash-separated path of names, the first child of each
    // name at each step, inactive ones included.
    GameObject* FindChild(std::string_view path) const;
    bool IsChildOf(const GameObject* ancestor) const;

    // Components.
    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren() const;
    template <class T>
    T* AddComponent();
    Component* AddComponent(std::unique_ptr<Component> component);
    const ComponentList& components() const { return components_; }
    int colliderCount() const { return colliderCount_; }
    // The colliders of the object and of all its descendants, and the children that have any
    // (in sibling order, inactive ones included).
    int subtreeColliderCount() const { return subtreeColliders_; }
    GameObject* firstColliderChild() const { return firstColliderChild_; }
    GameObject* nextColliderSibling() const { return nextColliderSibling_; }

  private:
    friend class World;
    friend class ObjectRef;
    friend class Scheduler;
    friend class PhysicsWorld;
    explicit GameObject(World& world, std::string name);

    void Unlink();
    void LinkLast(GameObject* parent);
    void LinkFirst(GameObject* parent);
    void RefreshActiveInHierarchy();
    // Keeps the colliders of the subtree counted on every ancestor, and the object in its
    // parent's list of children with colliders while it has any.
    void AddSubtreeColliders(int delta);
    void LinkColliderChild();
    void UnlinkColliderChild();
    void UpdateActiveFlags(std::vector<GameObject*>& changed);
    // The object after `o` in hierarchy order inside `root`'s tree (an object, its children, then
    // its next sibling), null past the last; `descend` false passes over `o`'s children. Walks by
    // the links, not by recursion: a game can parent objects to each other as deep as it likes.
    static GameObject* NextInTree(const GameObject& root, const GameObject& o, bool descend);
    // Every write of the local position tells the parent: one increment on a line the parent's
    // own walk has at hand, so a rising balloon's move costs next to nothing more.
    void NoteChildChange() {
        if (parent_) ++parent_->childChanges_;
    }

    // What the physics step reads of every object it passes comes first, together, so that a
    // visit costs as few cache lines as it can.
    World* world_;
    std::uint32_t slot_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool destroyPending_ = false;
    bool isRootHolder_ = false;  // the hidden root of a scene, of the kept objects or of templates
    Vec3 localPosition_{};
    Vec3 localScale_{1, 1, 1};
    GameObject* parent_ = nullptr;
    // The children whose subtrees carry colliders, in sibling order: the physics step walks only
    // these, so a balloon's pictures and decorations cost it nothing.
    GameObject* firstColliderChild_ = nullptr;
    GameObject* nextColliderSibling_ = nullptr;
    std::int16_t colliderCount_ = 0;  // the object's own colliders
    bool hadSequences_ = false;       // a sequence or invoke was ever started for it: only then is
                                      // there any to stop when it goes inactive or is destroyed
    int subtreeColliders_ = 0;        // its own and those of every descendant
    Collider2D* firstCollider_ = nullptr;  // its own colliders, chained by the physics world
    // What a pop, a blast's listing and a look-up by type read next: the components (a single
    // one in place), the id a reference keeps, the way along the siblings.
    ComponentList components_;
    std::uint64_t serial_ = 0;
    GameObject* nextSibling_ = nullptr;

    GameObject* firstChild_ = nullptr;
    std::uint32_t childChanges_ = 0;
    int childCount_ = 0;
    GameObject* lastColliderChild_ = nullptr;
    GameObject* prevColliderSibling_ = nullptr;
    GameObject* lastChild_ = nullptr;
    GameObject* prevSibling_ = nullptr;

    std::string name_;
    std::string tag_ = "Untagged";
};

// Made for every sequence, removal and pool look-up of a pop: inline, where the object is known.
inline ObjectRef::ObjectRef(const GameObject* object) {
    if (object) {
        slot_ = object->slot_;
        serial_ = object->serial_;
    }
}

// Inline: the transform walks and the pops ask it at every level of every object they touch.
inline GameObject* GameObject::parent() const {
    return parent_ && !parent_->isRootHolder_ ? parent_ : nullptr;
}

template <class T>
T* GameObject::GetComponent() const {
    for (const auto& entry : components_.entries()) {
        if (entry.destroyed) continue;
        if (auto* t = ComponentCast<T>(entry.component.get(), entry.concreteClass)) return t;
    }
    return nullptr;
}

inline GameObject* GameObject::NextInTree(const GameObject& root, const GameObject& o,
                                          bool descend) {
    if (descend && o.firstChild_) return o.firstChild_;
    const GameObject* at = &o;
    while (at != &root && !at->nextSibling_)
        at = at->parent_;
    return at == &root ? nullptr : at->nextSibling_;
}

template <class T>
T* GameObject::GetComponentInChildren() const {
    // Inactive objects and everything under them are left out.
    for (const GameObject* o = this; o; o = NextInTree(*this, *o, o->activeInHierarchy_)) {
        if (!o->activeInHierarchy_) continue;
        if (auto* t = o->GetComponent<T>()) return t;
    }
    return nullptr;
}

template <class T>
T* GameObject::AddComponent() {
    auto component = std::make_unique<T>();
    component->hooks_ = HookMaskOf<T>();
    component->class_ = ComponentClassOf<T>();
    return static_cast<T*>(AddComponent(std::move(component)));
}

// The object at a slash-separated path of names that starts at one of `roots`: the first root of
// the path's first name, then the first child of each name at each step, inactive objects
// included. Null when a step finds none. Every lookup by path from roots walks this way: the
// scripts' paths, the references in scene data.
GameObject* FindFromRoots(std::span<GameObject* const> roots, std::string_view path);

}  // namespace engine
