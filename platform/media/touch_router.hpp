#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "app/session.hpp"
#include "engine/core/math.hpp"

namespace media {

using app::InputEvent;

// Turns fingers and the mouse into the engine's touches 0..9. A finger keeps its index while it is
// down and a new finger takes the lowest free index; the mouse is touch 0 while no finger is down.
// Every touch is seen by the game in the phase it needs: one that lands and lifts between two
// frames still begins in one frame and ends in the next, and an index comes free only in the frame
// after its touch ended (the engine shows it as ended for that frame).
class TouchRouter {
  public:
    static constexpr int kTouches = 10;
    using FingerId = std::int64_t;

    TouchRouter() {
        now_.reserve(64);
        next_.reserve(16);
    }

    // Between frames: what was held back for this frame comes in, and ended touches free their
    // index.
    void StartFrame();

    void FingerDown(FingerId finger, engine::Vec2 position);
    void FingerMove(FingerId finger, engine::Vec2 position);
    void FingerUp(FingerId finger);
    void MouseDown(engine::Vec2 position);
    void MouseMove(engine::Vec2 position);
    void MouseUp();
    // The back key: pressed for this frame, released in the next (as the runner's `back`).
    void Back();
    // The back key as a keyboard reports it: down, and up when it is let go (in the same frame
    // when both came between two frames).
    void BackDown();
    void BackUp();
    // The app goes to the background (true) or comes back; repeats are dropped.
    void Pause(bool paused);

    // This frame's events, in the order they came.
    const std::vector<InputEvent>& events() const { return now_; }
    bool fingerDown() const;

  private:
    enum class State { Free, Held, Ending, EndingNext };
    struct Slot {
        State state = State::Free;
        bool mouse = false;
        bool landedThisFrame = false;
        FingerId finger = 0;
    };

    int SlotOf(FingerId finger) const;
    int FreeSlot() const;
    void Down(int index, bool mouse, FingerId finger, engine::Vec2 position);
    void Move(int index, engine::Vec2 position);
    void Up(int index);

    std::array<Slot, kTouches> slots_{};
    std::vector<InputEvent> now_;
    std::vector<InputEvent> next_;
    bool backReleasing_ = false;
    bool paused_ = false;
};

}  // namespace media
