#pragma once

#include <cstdint>
#include <vector>

namespace engine {

class GameObject;

// The running world's objects by slot, with the serial of the object in each (0 for a free slot):
// a reference resolves with one look into this table.
struct SlotEntry {
    std::uint64_t serial = 0;
    GameObject* object = nullptr;
};
namespace detail {
inline const std::vector<SlotEntry>* g_slots = nullptr;  // the current world's; set by World
}  // namespace detail

// A safe reference to a scene object: reads as empty once the object is destroyed. It names the
// object by its slot in the world's table and by its serial, which is never reused, so a stale
// reference can never reach a newer object that took the same slot.
class ObjectRef {
  public:
    ObjectRef() = default;
    ObjectRef(
        const GameObject* object);  // NOLINT(google-explicit-constructor): refs read like pointers

    GameObject* get() const {
        const auto* slots = detail::g_slots;
        if (serial_ == 0 || !slots || slot_ >= slots->size()) return nullptr;
        const auto& entry = (*slots)[slot_];
        return entry.serial == serial_ ? entry.object : nullptr;
    }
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
