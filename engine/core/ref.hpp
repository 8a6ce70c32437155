#pragma once

#include <cstdint>

namespace engine {

class GameObject;

// A safe reference to a scene object: reads as empty once the object is destroyed. It names the
// object by its slot in the world's table and by its serial, which is never reused, so a stale
// reference can never reach a newer object that took the same slot.
class ObjectRef {
  public:
    ObjectRef() = default;
    ObjectRef(
        const GameObject* object);  // NOLINT(google-explicit-constructor): refs read like pointers

    GameObject* get() const;
    GameObject* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool empty() const { return get() == nullptr; }
    std::uint64_t serial() const { return serial_; }

    friend bool operator==(const ObjectRef& a, const ObjectRef& b) {
        return a.serial_ == b.serial_ && (a.serial_ == 0 || a.slot_ == b.slot_);
    }

  private:
    std::uint32_t slot_ = 0;
    std::uint64_t serial_ = 0;
};

}  // namespace engine
