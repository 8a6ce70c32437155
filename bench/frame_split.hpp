/*
 * Splits the cost of a frame among its phases. Each call of the world's phase hook closes the
 * phase before it and opens the new one, adding the elapsed nanoseconds and the counter's growth
 * to the closed phase. The totals grow over frames until Reset, so a caller wanting a figure per
 * frame divides by the number of frames.
 */
#pragma once

#include <array>
#include <chrono>
#include <cstdint>

#include "engine/core/world.hpp"

namespace bench {

// Adds up, through the world's phase hook, how long each step of the frame takes and (when given
// a counter) how much of something it does, such as heap allocations.
class FrameSplit {
  public:
    using Clock = std::chrono::steady_clock;
    // Done has the highest index in use, so one more than its value gives each phase a slot.
    static constexpr int kPhases = static_cast<int>(engine::FramePhase::Done) + 1;

    explicit FrameSplit(engine::World& world, std::uint64_t (*counter)() = nullptr)
        : world_(world), counter_(counter) {
        // The hook holds this object's address, which is why copying is deleted and the destructor
        // clears the hook. It takes the place of a hook set earlier, so one world serves one
        // FrameSplit at a time, and the world must outlive it.
        world_.onPhase = [this](engine::FramePhase phase) { Mark(phase); };
    }
    ~FrameSplit() { world_.onPhase = nullptr; }
    FrameSplit(const FrameSplit&) = delete;
    FrameSplit& operator=(const FrameSplit&) = delete;

    // Clears the sums but not the open phase or its start, so a call in mid-frame still charges
    // that whole phase at the next mark.
    void Reset() {
        nanos_.fill(0);
        counts_.fill(0);
    }
    double Micros(engine::FramePhase phase) const {
        return static_cast<double>(nanos_[Index(phase)]) / 1000.0;
    }
    std::uint64_t Count(engine::FramePhase phase) const { return counts_[Index(phase)]; }
    // Over the whole frame.
    double MicrosTotal() const {
        std::int64_t sum = 0;
        for (auto n : nanos_)
            sum += n;
        return static_cast<double>(sum) / 1000.0;
    }
    std::uint64_t CountTotal() const {
        std::uint64_t sum = 0;
        for (auto n : counts_)
            sum += n;
        return sum;
    }

  private:
    static std::size_t Index(engine::FramePhase phase) { return static_cast<std::size_t>(phase); }

    // With Input marked at 0 ns and the next phase at 3000 ns, Input gains 3000 and Micros gives
    // 3.0 for it.
    void Mark(engine::FramePhase phase) {
        const auto now = Clock::now();
        const std::uint64_t count = counter_ ? counter_() : 0;
        // Input opens a frame, so the stretch before it lies between frames and is charged to no
        // phase. This also skips the very first mark, when since_ holds no reading yet.
        if (phase != engine::FramePhase::Input) {
            nanos_[Index(current_)] +=
                std::chrono::duration_cast<std::chrono::nanoseconds>(now - since_).count();
            counts_[Index(current_)] += count - countSince_;
        }
        current_ = phase;
        since_ = now;
        countSince_ = count;
    }

    engine::World& world_;
    std::uint64_t (*counter_)();
    std::array<std::int64_t, kPhases> nanos_{};
    std::array<std::uint64_t, kPhases> counts_{};
    engine::FramePhase current_ = engine::FramePhase::Input;
    Clock::time_point since_{};
    std::uint64_t countSince_ = 0;
};

}  // namespace bench
