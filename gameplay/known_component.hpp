#pragma once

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
// memory) until the object goes, so nothing can come before it. The object is recognised by its
// serial, never reused, so a copy of the holder (which copies this too, pointing into the
// original) or an object freed and another made in its memory only asks the list again. "None" is
// not remembered: a component may be added at any time.
template <class T>
class KnownComponent {
  public:
    T* Of(const engine::GameObject* object) {
        if (!object) return nullptr;
        if (object == object_ && component_ && object->id() == serial_ && !component_->destroyed())
            return component_;
        component_ = object->GetComponent<T>();
        object_ = object;
        serial_ = object->id();
        return component_;
    }

  private:
    const engine::GameObject* object_ = nullptr;
    std::uint64_t serial_ = 0;
    T* component_ = nullptr;
};

}  // namespace game
