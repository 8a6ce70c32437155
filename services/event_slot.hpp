#pragma once

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "engine/core/component.hpp"

namespace game {

// A list of listeners that its owner raises. Raising an empty slot does nothing. A listener added
// for a component goes with it: once that component is destroyed it is never called again, so a
// slot that outlives a scene never reaches into a gone one. Listeners added or removed while the
// slot is being raised take effect from the next raise.
template <class... Args>
class EventSlot {
  public:
    using Listener = std::function<void(Args...)>;
    using Handle = int;

    Handle AddListener(Listener listener) { return Add(std::move(listener), std::nullopt); }
    Handle AddListener(engine::Component& owner, Listener listener) {
        return Add(std::move(listener), engine::Ref<engine::Component>(&owner));
    }
    void RemoveListener(Handle handle) {
        std::erase_if(entries_, [handle](const Entry& e) { return e.handle == handle; });
    }
    void RemoveAllListeners() { entries_.clear(); }

    bool hasListeners() const {
        return std::any_of(entries_.begin(), entries_.end(),
                           [](const Entry& e) { return e.alive(); });
    }
    std::size_t listenerCount() const {
        return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(),
                                                      [](const Entry& e) { return e.alive(); }));
    }

    void Invoke(Args... args) {
        std::erase_if(entries_, [](const Entry& e) { return !e.alive(); });
        const auto snapshot = entries_;
        for (const auto& e : snapshot) {
            // Removed by an earlier listener of this raise, or its component went meanwhile.
            const bool present = std::any_of(entries_.begin(), entries_.end(),
                                             [&](const Entry& x) { return x.handle == e.handle; });
            if (present && e.alive()) e.listener(args...);
        }
    }

  private:
    struct Entry {
        Handle handle;
        Listener listener;
        std::optional<engine::Ref<engine::Component>> owner;
        bool alive() const { return !owner || owner->get() != nullptr; }
    };

    Handle Add(Listener listener, std::optional<engine::Ref<engine::Component>> owner) {
        const Handle handle = ++lastHandle_;
        entries_.push_back({handle, std::move(listener), std::move(owner)});
        return handle;
    }

    std::vector<Entry> entries_;
    Handle lastHandle_ = 0;
};

}  // namespace game
