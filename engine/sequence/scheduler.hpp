#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "engine/sequence/sequence.hpp"

namespace engine {

class Component;
class Time;

// Runs the timed sequences and delayed invokes of every component. A sequence belongs to a
// component and dies with its object; stopping one marks it, and the coroutine frame is freed only
// when it is not on the call stack, so a sequence may stop itself or the one that started it.
class Scheduler {
  public:
    // A bomb's blast starts a few hundred sequences in one frame: room for them is made once, not
    // by doubling the list while the frame runs.
    Scheduler() { entries_.reserve(kEntriesReserved); }
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Takes the sequence over from the caller's own (no copy of it is made on the way in).
    void Start(Component& owner, std::string_view name, Sequence&& sequence);
    // A sequence under `name` that waits `seconds` of game time and then destroys `target` if it
    // is still there: what `co_await WaitForSeconds(seconds)` and a destroy would do, stopped,
    // counted, ordered and ended with its owner as that sequence would be. A blast starts one for
    // every thing it pops, so it is kept as a plain entry, with no coroutine frame to make.
    void StartDestroyAfter(Component& owner, std::string_view name, const ObjectRef& target,
                           float seconds);
    // Whether `owner` may start a sequence now; if not, says so for `name` as a refused start
    // does.
    static bool MayStart(const Component& owner, std::string_view name) {
        if (owner.gameObject().activeInHierarchy() && !owner.destroyed()) [[likely]]
            return true;
        return RefuseStart(name);
    }
    // What a short sequence does after its one wait, called with the component it runs on.
    using AfterWait = void (*)(Component& owner);
    // A short sequence whose steps up to its one wait its caller runs itself, while this is held:
    // started under its name as `Start` would, it is running (and may be stopped) during those
    // steps, and ends when this goes unless `WaitThen` gave it its wait. The effect pools play one
    // for every feedback, with no coroutine frame to make and resume.
    class Opening {
      public:
        Opening(const Opening&) = delete;
        Opening& operator=(const Opening&) = delete;
        ~Opening() {
            if (scheduler_) scheduler_->Close(index_, waits_);
        }
        // False when the owner may not start a sequence now (the refusal has been said).
        explicit operator bool() const { return scheduler_ != nullptr; }
        // The sequence waits `seconds` of game time, as WaitForSeconds does, then calls `then`.
        void WaitThen(float seconds, AfterWait then) {
            auto& entry = scheduler_->entries_[index_];
            entry.payload.then = then;
            entry.kind = WaitKind::ScaledSeconds;
            entry.until = clock_->time() + static_cast<double>(seconds);
            entry.sinceFrame = clock_->frameCount();
            if (index_ >= scheduler_->newFrom_)
                scheduler_->newSince_ = std::min(scheduler_->newSince_, entry.sinceFrame);
            waits_ = true;
        }

      private:
        friend class Scheduler;
        Opening(Scheduler* scheduler, std::size_t index, const Time* clock)
            : scheduler_(scheduler), index_(index), clock_(clock) {}
        Scheduler* scheduler_;
        std::size_t index_;
        const Time* clock_;  // the owner's world's, which its waits read
        bool waits_ = false;
    };
    Opening Open(Component& owner, std::string_view name);
    void Stop(const Component& owner, std::string_view name);
    void StopAll(const Component& owner);
    // Every sequence and invoke owned by a component of this object.
    void StopAllOf(const GameObject& object);
    bool IsRunning(const Component& owner, std::string_view name) const;
    std::size_t CountRunning(const Component& owner, std::string_view name) const;
    std::size_t runningCount() const;

    void Invoke(Component& owner, std::string_view operation, double at);
    void CancelInvoke(const Component& owner, std::string_view operation);

    // The sequence step of a frame: scaled, real-time, next-frame and condition waits whose time
    // has come resume, then the delayed invokes that are due run.
    void ResumeTimed(const Time& time);
    void ResumeEndOfFrame(const Time& time);

  private:
    static constexpr std::size_t kEntriesReserved = 512;
    // What an entry runs when its wait ends.
    enum class Runs : std::uint8_t { kSequence, kCall, kDestroy };
    // One cache line each, written whole when a pop starts one: what the walks read (the wait and
    // the flags) lies at its two ends.
    struct alignas(64) Entry {
        // What the sequence waits for, copied from its frame each time it suspends: the walks of a
        // frame read the entries alone and touch a frame only to resume it (or ask a condition).
        double until = 0;
        long long sinceFrame = 0;
        Component* owner = nullptr;
        const std::string* name = nullptr;  // one of names_
        std::uint64_t object = 0;           // the serial of the owner's object
        union Payload {
            Payload() : handle() {}
            Sequence::Handle handle;  // a sequence's (null once its frame is freed)
            AfterWait then;           // a call after a wait (null until the opening gives one)
            ObjectRef target;         // what a destroy after a wait destroys
        } payload;
        WaitKind kind = WaitKind::None;
        bool dead = false;
        bool running = false;
        Runs runs = Runs::kSequence;

        Sequence::Handle handle() const {
            return runs == Runs::kSequence ? payload.handle : Sequence::Handle{};
        }
    };
    static_assert(sizeof(Entry) == 64);
    // A new entry at the end of the list, for `owner` under `name`.
    Entry& AddEntry(Component& owner, const std::string* name, Runs runs) {
        auto& entry = entries_.emplace_back();
        entry.owner = &owner;
        entry.name = name;
        entry.object = owner.gameObject().id();
        entry.runs = runs;
        return entry;
    }
    struct Pending {
        Component* owner;
        ObjectRef object;
        std::string operation;
        double at;
        bool dead = false;
    };

    // Sequence names are few and asked for again and again: each is kept once, so that starting a
    // sequence copies no text.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const {
            return std::hash<std::string_view>{}(name);
        }
    };
    const std::string* Intern(std::string_view name);
    struct RecentName {
        const char* data = nullptr;
        const std::string* interned = nullptr;
    };
    std::array<RecentName, 16> recentNames_{};
    // A name not met at this address last time: found in names_ (or added) and remembered.
    const std::string* InternAgain(std::string_view name, RecentName& recent);

    [[gnu::cold]] static bool RefuseStart(std::string_view name);
    // Counts the entry just added at the end among the new ones when its wait begins at `frame`
    // (a removal's, or an opening's, which has none yet).
    void NoteNew(long long frame) {
        if (frame == newSince_) [[likely]]
            return;  // one more of this frame's
        if (frame > newSince_) newFrom_ = entries_.size() - 1;
        newSince_ = frame;
    }
    // An opening's end: what a coroutine's first resume does once its first steps have run.
    void Close(std::size_t index, bool waits) {
        auto& entry = entries_[index];
        entry.running = false;
        if (entry.dead || !waits) entry.dead = sweepNeeded_ = true;
        --depth_;
        if (depth_ == 0 && sweepNeeded_) Sweep();
    }
    void Resume(std::size_t index);
    bool Due(const Entry& entry, const Time& time, bool endOfFrame) const;
    void Sweep();
    void RunInvokes(const Time& time);

    std::unordered_set<std::string, NameHash, std::equal_to<>> names_;
    std::vector<Entry> entries_;
    std::vector<Pending> invokes_;
    // How many entries may wait for the end of the frame (a stopped one may still count): a pop's
    // sequences never do, and the walk at the frame's end is left out while none can.
    std::size_t endOfFrameWaits_ = 0;
    // The entries from newFrom_ on are removals and openings whose waits began at frame newSince_
    // or later, or have not begun: a wait never ends in the frame it began, so the sequence step
    // of that frame need not read them. In a blast's frame they are the few hundred the pops have
    // just started, behind the few older ones. A coroutine's entry ends them (its resumes give it
    // new waits). kNoneNew while there are none.
    static constexpr long long kNoneNew = std::numeric_limits<long long>::min();
    std::size_t newFrom_ = 0;
    long long newSince_ = kNoneNew;
    int depth_ = 0;             // nesting of resumes and walks; frames are freed only at depth 0
    bool sweepNeeded_ = false;  // an entry or an invoke has ended since the last sweep
};

}  // namespace engine
