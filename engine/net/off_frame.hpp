#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

namespace engine {

// Work that must not hold up a frame (decoding a picture, reading a large feed) runs in order on
// one worker thread of the process; in a build without threads it runs when it is handed over.
// The frame looks at the outcome later and never waits for it.
void RunOffFrame(std::function<void()> work);
// Work handed over and not yet finished.
int OffFrameWorkPending();
// Waits at most `milliseconds` until some of that work finishes; at once when none is pending.
// For loops that run frames faster than real time (tests, benchmarks).
void WaitForOffFrameWork(int milliseconds);

// The result of a function run off the frame. A function that throws leaves the default value.
template <class T>
class OffFrame {
  public:
    static std::shared_ptr<OffFrame> Start(std::function<T()> work) {
        auto task = std::make_shared<OffFrame>();
        RunOffFrame([task, work = std::move(work)] {
            try {
                task->result_ = work();
            } catch (...) {
                task->result_ = T{};
            }
            task->ready_.store(true, std::memory_order_release);
        });
        return task;
    }
    bool ready() const { return ready_.load(std::memory_order_acquire); }
    // Only once ready.
    T& result() { return result_; }

  private:
    T result_{};
    std::atomic<bool> ready_{false};
};

}  // namespace engine
