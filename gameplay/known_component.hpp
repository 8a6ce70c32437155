#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/component.hpp"

namespace game {

// The first live T on an object, as `GetComponent<T>` answers it, remembered for the next time the
// same object is asked about. A pop reads the same few parts of a balloon or of a feedback element
// over and over; their component lists lie apart on the heap, and walking them is where a blast
// waits on memory.
//
// The answer stays right while the object lives and the remembered component is not destroyed: a
// component joins the end of its object's list and a destroyed one keeps its place (and its
// memory) until the object goes, so nothing can come before it. "None" stays right while the list
// is as long as when it was looked at: a toy without an animation of its own is asked about at
// every fall. The object is recognised by its serial, never reused, so a copy of the holder
// (which copies this too, pointing into the original) or an object freed and another made in its
// memory only asks the list again.
template <class T>
class KnownComponent {
  public:
    T* Of(const engine::GameObject* object) {
        if (!object) return nullptr;
        if (object == object_ && object->id() == serial_) {
            if (!(known_ & kNone)) {
                auto* component = reinterpret_cast<T*>(known_);
                if (component && !component->destroyed()) return component;
            } else if (object->components().size() == known_ >> 1) {
                return nullptr;
            }
        }
        auto* component = object->GetComponent<T>();
        object_ = object;
        serial_ = object->id();
        known_ = component ? reinterpret_cast<std::uintptr_t>(component)
                           : object->components().size() << 1 | kNone;
        return component;
    }

  private:
    // The component found, or (marked by the low bit, which no component's address has) how long
    // the list was when none was there: a pool element or a balloon keeps three of these, and
    // each stays within its three words.
    static constexpr std::uintptr_t kNone = 1;
    const engine::GameObject* object_ = nullptr;
    std::uint64_t serial_ = 0;
    std::uintptr_t known_ = 0;
};

}  // namespace game
