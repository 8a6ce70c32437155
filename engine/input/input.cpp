/*
 * Turns queued touch and back key events into a state that holds still for a whole frame. The
 * Queue methods only append; BeginFrame first ages the touches of the previous frame, then applies
 * the queue in order. Events held back for a lifted finger become the start of the next frame's
 * queue.
 */
#include "engine/input/input.hpp"

#include "engine/core/world.hpp"

namespace engine {

// Held slots can have gaps: a lone finger at index 3 gives a count of 1, so the count is no upper
// bound for GetTouch's index.
int Input::touchCount() const {
    int count = 0;
    for (const auto& s : slots_)
        count += s.held ? 1 : 0;
    return count;
}

const Touch* Input::GetTouch(int index) const {
    if (index < 0 || index >= kMaxTouches || !slots_[static_cast<size_t>(index)].held)
        return nullptr;
    return &slots_[static_cast<size_t>(index)].touch;
}

void Input::QueueTouchDown(int index, Vec2 position) {
    queued_.push_back({EventKind::Down, index, position});
}
void Input::QueueTouchMove(int index, Vec2 position) {
    queued_.push_back({EventKind::Move, index, position});
}
void Input::QueueTouchUp(int index) {
    queued_.push_back({EventKind::Up, index, {}});
}
void Input::QueueBackDown() {
    queued_.push_back({EventKind::BackDown, 0, {}});
}
void Input::QueueBackUp() {
    queued_.push_back({EventKind::BackUp, 0, {}});
}

void Input::BeginFrame() {
    for (auto& s : slots_) {
        if (!s.held) continue;
        // Ageing comes before the new events, so an Ended touch frees its slot and a Down in this
        // batch can begin a new one.
        if (s.touch.phase == TouchPhase::Ended) {
            s.held = false;
        } else {
            s.touch.phase = TouchPhase::Stationary;
        }
    }
    backDown_ = backUp_ = false;
    // A finger lifted in this batch is seen lifted for one frame before it can land again: later
    // events for that index wait for the next frame.
    std::array<bool, kMaxTouches> lifted{};
    carried_.clear();
    for (const auto& e : queued_) {
        // Down, Up, Down for one finger in a batch shows Ended this frame and Began the next. Back
        // key events carry index 0 as filler and must not wait on finger 0.
        if (e.index >= 0 && e.index < kMaxTouches && e.kind != EventKind::BackDown &&
            e.kind != EventKind::BackUp && lifted[static_cast<size_t>(e.index)]) {
            carried_.push_back(e);
            continue;
        }
        if (e.kind == EventKind::BackDown) {
            // A down while the key is already held is no new press and leaves the claim alone.
            backDown_ = !backHeld_;
            if (backDown_) backClaimed_ = false;
            backHeld_ = true;
            continue;
        }
        if (e.kind == EventKind::BackUp) {
            backUp_ = backHeld_;
            backHeld_ = false;
            continue;
        }
        if (e.index < 0 || e.index >= kMaxTouches) continue;
        auto& s = slots_[static_cast<size_t>(e.index)];
        switch (e.kind) {
            case EventKind::Down:
                if (!s.held) {
                    s.held = true;
                    s.touch = {e.index, TouchPhase::Began, e.position};
                } else {
                    s.touch.position = e.position;
                }
                break;
            case EventKind::Move:
                if (s.held && s.touch.phase != TouchPhase::Ended) {
                    // Began outlasts moves in the same batch, so the frame sees the landing, at
                    // the latest position.
                    if (s.touch.phase != TouchPhase::Began) s.touch.phase = TouchPhase::Moved;
                    s.touch.position = e.position;
                }
                break;
            case EventKind::Up:
                if (s.held) s.touch.phase = TouchPhase::Ended;
                lifted[static_cast<size_t>(e.index)] = true;
                break;
            default:
                break;
        }
    }
    // Carried events go ahead of whatever is queued later, which keeps their order.
    queued_.swap(carried_);
}

Input& Input::Now() {
    return World::current().input();
}

}  // namespace engine
