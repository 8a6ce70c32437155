#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace game {

// A set of object serials (never 0) for the span of one touch: thousands are added in one blast,
// so it keeps its table between touches and empties it only when something was added.
class SerialSet {
  public:
    // True when `serial` was not in the set yet.
    bool Insert(std::uint64_t serial) {
        if (count_ >= limit_) Grow();
        for (std::size_t i = Hash(serial);; i = (i + 1) & mask_) {
            const auto slot = slots_[i];
            if (slot == serial) return false;
            if (slot == 0) {
                slots_[i] = serial;
                ++count_;
                return true;
            }
        }
    }
    bool Contains(std::uint64_t serial) const {
        if (count_ == 0) return false;
        for (std::size_t i = Hash(serial);; i = (i + 1) & mask_) {
            const auto slot = slots_[i];
            if (slot == serial) return true;
            if (slot == 0) return false;
        }
    }
    // Room for `count` serials in all without growing on the way.
    void Reserve(std::size_t count) {
        if (limit_ >= count) return;
        std::size_t size = slots_.empty() ? kFirstSize : slots_.size();
        while (size / 2 < count)
            size *= 2;
        Grow(size);
    }
    void Clear() {
        if (count_ == 0) return;
        std::fill(slots_.begin(), slots_.end(), 0);
        count_ = 0;
    }
    std::size_t size() const { return count_; }

  private:
    std::size_t Hash(std::uint64_t serial) const {
        // Serials are handed out one after another: the top bits of their product with the
        // golden ratio spread them over the table.
        return static_cast<std::size_t>((serial * 0x9E3779B97F4A7C15ull) >> shift_);
    }
    [[gnu::noinline]] void Grow() { Grow(slots_.empty() ? kFirstSize : slots_.size() * 2); }
    [[gnu::noinline]] void Grow(std::size_t size) {
        std::vector<std::uint64_t> old(size, 0);
        old.swap(slots_);
        shift_ = 64;
        for (std::size_t n = slots_.size(); n > 1; n /= 2)
            --shift_;
        mask_ = slots_.size() - 1;
        limit_ = slots_.size() / 2;  // at most half full, so that a probe ends soon
        count_ = 0;
        for (const auto serial : old) {
            if (serial != 0) Insert(serial);
        }
    }

    static constexpr std::size_t kFirstSize = 256;
    std::vector<std::uint64_t> slots_;
    std::size_t count_ = 0;
    std::size_t limit_ = 0;  // the count at which the table grows
    std::size_t mask_ = 0;
    int shift_ = 64;
};

}  // namespace game
