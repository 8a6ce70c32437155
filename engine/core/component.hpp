#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/ref.hpp"
#include "engine/core/scene_memory.hpp"

namespace engine {

class Collider2D;
class GameObject;
class Sequence;
struct ComponentType;

// Which lifecycle hooks a component type overrides. The engine only walks a component in the
// per-frame and late steps when its type has them, so a balloon's picture costs nothing per frame.
enum Hook : std::uint32_t {
    kHookUpdate = 1u << 0,
    kHookLateUpdate = 1u << 1,
    kHookTrigger = 1u << 2,
    kHookAppPause = 1u << 3,
};

// The base of every behaviour on a scene object. The lifecycle hooks are empty virtuals that the
// engine's own driver calls; an override never calls its base.
class Component {
  public:
    Component() = default;
    Component(const Component& other) : enabled(other.enabled) {}
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    // Components live in the scene's pools (the destructor is virtual, so a delete passes the
    // size of the component's own type).
    static void* operator new(std::size_t size) { return AllocateSceneMemory(size); }
    static void operator delete(void* block, std::size_t size) noexcept {
        FreeSceneMemory(block, size);
    }

    GameObject& gameObject() const { return *owner_; }
    bool destroyed() const { return destroyed_; }
    // An enabled component on an active object that is not being destroyed takes part in the frame.
    bool isActiveAndEnabled() const;
    std::uint64_t serial() const { return serial_; }
    const ComponentType* type() const { return type_; }

    // Hooks, called by the engine.
    virtual void Awake() {}       // on creation, once the whole object tree and its data are there
    virtual void Start() {}       // before the component's first per-frame step
    virtual void Update() {}      // per-frame step
    virtual void LateUpdate() {}  // after every per-frame step and resumed sequence
    virtual void OnTriggerEnter2D(Collider2D& /*other*/) {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnDestroy() {}

    // Timed sequences run on this component and die with its object (destroyed or deactivated).
    // The sequence runs at once up to its first wait.
    void StartCoroutine(std::string_view name, Sequence sequence);
    void StartCoroutine(Sequence sequence);
    // A sequence under `name` that only waits `seconds` and then destroys `target`.
    void StartDestroyAfter(std::string_view name, GameObject& target, float seconds);
    // Ends every running instance started under that name on this component.
    void StopCoroutine(std::string_view name);
    void StopAllCoroutines();
    // Calls the registered operation `operation` of this component after `delay` scaled seconds.
    void Invoke(std::string_view operation, float delay);
    void CancelInvoke(std::string_view operation);

  private:
    friend class GameObject;
    friend class World;
    template <class T>
    friend void SetHooks(Component&);

    GameObject* owner_ = nullptr;
    const ComponentType* type_ = nullptr;
    std::uint64_t serial_ = 0;
    std::uint32_t hooks_ = 0;
    bool awoken_ = false;
    bool started_ = false;
    bool destroyed_ = false;
    bool startQueued_ = false;
    bool isCollider_ = false;

  public:
    // Declared among the flags the frame reads, so that it shares their word.
    bool enabled = true;

  private:
    // Its places in the world's lists of per-frame and late steps, -1 while in none.
    std::int32_t updateAt_ = -1;
    std::int32_t lateUpdateAt_ = -1;

  public:
    std::uint32_t hooks() const { return hooks_; }
    bool isCollider() const { return isCollider_; }
    void setHooks(std::uint32_t hooks) { hooks_ = hooks; }
    // The number of the component's own class (see ComponentClassOf), 0 when not known.
    std::uint32_t concreteClass() const { return class_; }

  private:
    std::uint32_t class_ = 0;
};

namespace detail {
std::uint32_t NewComponentClass();
// What ComponentCast has learnt, per T and concrete class: 0 not asked yet, 1 it is a T, -1 it is
// not. Zero from the start, so reading it takes no guard; classes past the table ask every time.
inline constexpr std::uint32_t kCastTableClasses = 256;
template <class T>
inline std::int8_t castTable[kCastTableClasses] = {};
}  // namespace detail

// A small number for each concrete component class, given as the class is first used.
template <class T>
std::uint32_t ComponentClassOf() {
    static const std::uint32_t number = detail::NewComponentClass();
    return number;
}

template <class T>
T* ComponentCast(Component* c, std::uint32_t cls);

// The component as a T, or null: what a `dynamic_cast` answers, asked once per concrete class and
// then read from a table (finding a component by type is among the commonest steps of a frame).
template <class T>
T* ComponentCast(Component* c) {
    return ComponentCast<T>(c, c->concreteClass());
}

// The same, with the component's concrete class known beside it (an object's list keeps it), so
// that a component that is not a T is never read.
template <class T>
T* ComponentCast(Component* c, std::uint32_t cls) {
    if constexpr (std::is_same_v<T, Component>) {
        return c;
    } else if constexpr (!std::is_base_of_v<Component, T>) {
        return dynamic_cast<T*>(c);
    } else {
        if (cls == 0 || cls >= detail::kCastTableClasses) return dynamic_cast<T*>(c);
        auto& known = detail::castTable<T>[cls];
        if (known == 0) [[unlikely]]
            known = dynamic_cast<T*>(c) ? 1 : -1;
        return known > 0 ? static_cast<T*>(c) : nullptr;
    }
}

// A hook counts as overridden when the type (or one of its own bases) declares it: the member
// pointer's class is then not Component.
template <class T>
constexpr std::uint32_t HookMaskOf() {
    std::uint32_t mask = 0;
    if (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) mask |= kHookUpdate;
    if (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) mask |= kHookLateUpdate;
    if (!std::is_same_v<decltype(&T::OnTriggerEnter2D), void (Component::*)(Collider2D&)>)
        mask |= kHookTrigger;
    if (!std::is_same_v<decltype(&T::OnApplicationPause), void (Component::*)(bool)>)
        mask |= kHookAppPause;
    return mask;
}

// A safe reference to a component: empty once the component or its object is destroyed.
template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(T* component)  // NOLINT(google-explicit-constructor): refs read like pointers
        : object_(component ? &component->gameObject() : nullptr),
          component_(component),
          serial_(component ? component->serial() : 0) {}

    T* get() const {
        if (!component_ || !object_.get()) return nullptr;
        return component_->destroyed() || component_->serial() != serial_ ? nullptr : component_;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    const ObjectRef& object() const { return object_; }

  private:
    ObjectRef object_;
    T* component_ = nullptr;
    std::uint64_t serial_ = 0;
};

}  // namespace engine

// Components always work with their object.
#include "engine/core/object.hpp"  // IWYU pragma: export
