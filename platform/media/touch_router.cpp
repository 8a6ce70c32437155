/*
 * Gathers finger, mouse, key and pause input into one list of events per frame, with each touch
 * tied to a numbered slot. A slot goes from Free to Held and then to Ending, with a stop at
 * EndingNext when it was lifted in the frame it landed, and StartFrame moves it on. StartFrame
 * must therefore run once between frames, after the game has read events(), because it clears
 * them.
 */
#include "platform/media/touch_router.hpp"

namespace media {

void TouchRouter::StartFrame() {
    now_.clear();
    // Releases held back from the last frame go in first, ahead of this frame's new input.
    now_.insert(now_.end(), next_.begin(), next_.end());
    next_.clear();
    backReleasing_ = false;
    for (auto& slot : slots_) {
        slot.landedThisFrame = false;
        // Each slot takes one step per frame. A tap within frame 1 sends its release in frame 2
        // and frees its index in frame 3.
        if (slot.state == State::Ending) {
            slot = Slot{};
        } else if (slot.state == State::EndingNext) {
            slot.state = State::Ending;  // its release is in this frame's events now
        }
    }
}

bool TouchRouter::fingerDown() const {
    for (const auto& slot : slots_) {
        if (slot.state == State::Held && !slot.mouse) return true;
    }
    return false;
}

int TouchRouter::SlotOf(FingerId finger) const {
    for (int i = 0; i < kTouches; ++i) {
        const auto& slot = slots_[static_cast<std::size_t>(i)];
        // Only held slots match, so a finger that lifts and lands again at once gets a new slot
        // while the old one is still ending.
        if (slot.state == State::Held && !slot.mouse && slot.finger == finger) return i;
    }
    return -1;
}

int TouchRouter::FreeSlot() const {
    for (int i = 0; i < kTouches; ++i) {
        if (slots_[static_cast<std::size_t>(i)].state == State::Free) return i;
    }
    return -1;
}

void TouchRouter::Down(int index, bool mouse, FingerId finger, engine::Vec2 position) {
    auto& slot = slots_[static_cast<std::size_t>(index)];
    slot = {State::Held, mouse, true, finger};
    now_.push_back({InputEvent::Kind::TouchDown, index, position});
}

void TouchRouter::Move(int index, engine::Vec2 position) {
    // Only the last place of a touch in a frame counts: fold moves into the frame's last event.
    for (auto it = now_.rbegin(); it != now_.rend(); ++it) {
        // The search can't cross an earlier lift of the same index, since an index is reused only
        // after StartFrame has cleared that release. A move folded into a TouchDown shifts where
        // the touch begins.
        if (it->index != index ||
            (it->kind != InputEvent::Kind::TouchDown && it->kind != InputEvent::Kind::TouchMove))
            continue;
        it->position = position;
        return;
    }
    now_.push_back({InputEvent::Kind::TouchMove, index, position});
}

void TouchRouter::Up(int index) {
    auto& slot = slots_[static_cast<std::size_t>(index)];
    const InputEvent up{InputEvent::Kind::TouchUp, index, {}};
    if (slot.landedThisFrame) {
        // Lifted before the game saw it land: it ends in the next frame.
        next_.push_back(up);
        slot.state = State::EndingNext;
    } else {
        now_.push_back(up);
        slot.state = State::Ending;
    }
}

void TouchRouter::FingerDown(FingerId finger, engine::Vec2 position) {
    // A repeated press of a finger already held is dropped, and so is a finger that finds all ten
    // slots taken. Its later moves and lift then find no slot and do nothing.
    if (SlotOf(finger) >= 0) return;
    const int index = FreeSlot();
    if (index >= 0) Down(index, false, finger, position);
}

void TouchRouter::FingerMove(FingerId finger, engine::Vec2 position) {
    const int index = SlotOf(finger);
    if (index >= 0) Move(index, position);
}

void TouchRouter::FingerUp(FingerId finger) {
    const int index = SlotOf(finger);
    if (index >= 0) Up(index);
}

void TouchRouter::MouseDown(engine::Vec2 position) {
    // The mouse uses only slot 0, so it must also wait until a finger's touch there has finished
    // ending. While the mouse holds it, new fingers take index 1 and up.
    if (fingerDown() || slots_[0].state != State::Free) return;
    Down(0, true, 0, position);
}

void TouchRouter::MouseMove(engine::Vec2 position) {
    if (slots_[0].state == State::Held && slots_[0].mouse) Move(0, position);
}

void TouchRouter::MouseUp() {
    if (slots_[0].state == State::Held && slots_[0].mouse) Up(0);
}

void TouchRouter::Back() {
    // The flag is cleared by StartFrame, so at most one Back event goes into a frame.
    if (backReleasing_) return;  // a second press before the first one's release is one press
    backReleasing_ = true;
    now_.push_back({InputEvent::Kind::Back, 0, {}});
}

void TouchRouter::BackDown() {
    now_.push_back({InputEvent::Kind::BackDown, 0, {}});
}

void TouchRouter::BackUp() {
    now_.push_back({InputEvent::Kind::BackUp, 0, {}});
}

void TouchRouter::Pause(bool paused) {
    // Only a real change makes an event; the first call with false does nothing, as the router
    // starts out not paused.
    if (paused == paused_) return;
    paused_ = paused;
    now_.push_back({paused ? InputEvent::Kind::Pause : InputEvent::Kind::Resume, 0, {}});
}

}  // namespace media
