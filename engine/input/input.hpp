#pragma once

#include <array>
#include <vector>

#include "engine/core/math.hpp"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended };

struct Touch {
    int index = 0;
    TouchPhase phase = TouchPhase::Began;
    Vec2 position{};  // screen pixels, origin top left
};

// Touches by index, as the player's fingers land: a finger keeps its index while it is down. A
// touch that began has phase Began in that frame only; one that ended is still counted, as Ended,
// in the frame of its release and is gone the frame after.
class Input {
  public:
    static constexpr int kMaxTouches = 10;

    int touchCount() const;
    // The touch at that index, or null when no finger holds it.
    const Touch* GetTouch(int index) const;
    bool backKeyDown() const { return backDown_; }
    bool backKeyUp() const { return backUp_; }
    bool backKeyHeld() const { return backHeld_; }
    // A handler that acted on this press of the back key (paused, closed a popup) claims it;
    // its release then still comes, claimed, and handlers that only act on an unused press
    // leave it alone. A new press starts unclaimed.
    void ClaimBackPress() { backClaimed_ = true; }
    bool backPressClaimed() const { return backClaimed_; }

    // Events for the next frame, from the window or the runner's script.
    void QueueTouchDown(int index, Vec2 position);
    void QueueTouchMove(int index, Vec2 position);
    void QueueTouchUp(int index);
    void QueueBackDown();
    void QueueBackUp();

    static Input& Now();

  private:
    friend class World;
    void BeginFrame();

    enum class EventKind { Down, Move, Up, BackDown, BackUp };
    struct Event {
        EventKind kind;
        int index;
        Vec2 position;
    };
    struct Slot {
        bool held = false;
        Touch touch;
    };
    std::array<Slot, kMaxTouches> slots_{};
    std::vector<Event> queued_;
    std::vector<Event> carried_;
    bool backDown_ = false, backUp_ = false, backHeld_ = false, backClaimed_ = false;
};

}  // namespace engine
