#pragma once

#include <exception>
#include <functional>
#include <utility>

#include "engine/core/scene_memory.hpp"
#include "engine/sequence/coroutine.hpp"
#include "engine/time/time.hpp"

namespace engine {

// What a suspended sequence waits for.
enum class WaitKind {
    None,           // not started yet
    ScaledSeconds,  // until the game clock reaches `until` (stands still at time scale 0)
    RealSeconds,    // until the unscaled clock reaches `until`
    NextFrame,      // the sequence step of the next frame
    EndOfFrame,     // after this frame's render
    Condition,      // checked at every sequence step until it holds
};

struct WaitState {
    WaitKind kind = WaitKind::None;
    double until = 0;
    long long sinceFrame = 0;
    std::function<bool()> condition;
};

// A timed sequence: a coroutine that a component starts and the engine resumes after each wait.
//
//   Sequence Blink() {
//       co_await WaitForSeconds(0.5f);
//       ...
//   }
class Sequence {
  public:
    struct promise_type {
        WaitState wait;
        std::exception_ptr error;
        // The clock of the world whose scheduler runs this sequence, given at its start: a wait
        // reads the time there instead of looking the world up.
        const Time* clock = nullptr;

        Sequence get_return_object() {
            return Sequence(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        // The scheduler takes the sequence first and then runs it up to its first wait.
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }

        // A pop starts a few short sequences: their frames come from the scene's pools, not
        // from the heap.
        static void* operator new(std::size_t size) { return AllocateSceneMemory(size); }
        static void operator delete(void* frame, std::size_t size) noexcept {
            FreeSceneMemory(frame, size);
        }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Sequence() = default;
    explicit Sequence(Handle handle) : handle_(handle) {}
    Sequence(Sequence&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Sequence& operator=(Sequence&& other) noexcept {
        if (this != &other) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    ~Sequence() {
        if (handle_) handle_.destroy();
    }

    Handle release() { return std::exchange(handle_, {}); }

  private:
    Handle handle_;
};

// The clock a sequence's waits read: its world's, given at its start (the running world's for
// a sequence driven by hand).
namespace detail {
const Time& RunningWorldClock();
}  // namespace detail
inline const Time& ClockOf(Sequence::Handle handle) {
    const auto* clock = handle.promise().clock;
    return clock ? *clock : detail::RunningWorldClock();
}

// Awaitables. Each has a real constructor (never brace-initialise one inside a co_await).
class WaitForSeconds {
  public:
    explicit WaitForSeconds(float seconds) : seconds_(seconds) {}
    bool await_ready() const noexcept { return false; }
    // In the sequence's own code: a pop's sequences each wait for a time at least once.
    void await_suspend(Sequence::Handle handle) const {
        const auto& time = ClockOf(handle);
        auto& wait = handle.promise().wait;
        wait.kind = WaitKind::ScaledSeconds;
        wait.until = time.time() + static_cast<double>(seconds_);
        wait.sinceFrame = time.frameCount();
    }
    void await_resume() const noexcept {}

  private:
    float seconds_;
};

class WaitForSecondsRealtime {
  public:
    explicit WaitForSecondsRealtime(float seconds) : seconds_(seconds) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle handle) const;
    void await_resume() const noexcept {}

  private:
    float seconds_;
};

class WaitForNextFrame {
  public:
    WaitForNextFrame() = default;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle handle) const;
    void await_resume() const noexcept {}
};

class WaitForEndOfFrame {
  public:
    WaitForEndOfFrame() = default;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle handle) const;
    void await_resume() const noexcept {}
};

class WaitUntil {
  public:
    explicit WaitUntil(std::function<bool()> condition) : condition_(std::move(condition)) {}
    bool await_ready() const { return condition_(); }
    void await_suspend(Sequence::Handle handle);
    void await_resume() const noexcept {}

  private:
    std::function<bool()> condition_;
};

}  // namespace engine
