#include "engine/sequence/scheduler.hpp"

#include <algorithm>
#include <exception>

#include "engine/core/world.hpp"
#include "engine/data/registry.hpp"
#include "engine/log/log.hpp"
#include "engine/sequence/same_text.hpp"

namespace engine {

namespace {

// Scaled waits compare clocks that are sums of frame steps; a tolerance far below one frame keeps
// a 0.1 s wait at 6 frames of 1/60 s instead of 7 when the sum lands a hair short.
constexpr double kClockTolerance = 1e-6;

Sequence::promise_type& PromiseOf(Sequence::Handle handle) {
    return handle.promise();
}

}  // namespace

const Time& detail::RunningWorldClock() {
    return World::current().time();
}

void WaitForSecondsRealtime::await_suspend(Sequence::Handle handle) const {
    const auto& time = ClockOf(handle);
    auto& wait = PromiseOf(handle).wait;
    wait.kind = WaitKind::RealSeconds;
    wait.until = time.unscaledTime() + static_cast<double>(seconds_);
    wait.sinceFrame = time.frameCount();
}

void WaitForNextFrame::await_suspend(Sequence::Handle handle) const {
    auto& wait = PromiseOf(handle).wait;
    wait.kind = WaitKind::NextFrame;
    wait.sinceFrame = ClockOf(handle).frameCount();
}

void WaitForEndOfFrame::await_suspend(Sequence::Handle handle) const {
    auto& wait = PromiseOf(handle).wait;
    wait.kind = WaitKind::EndOfFrame;
    wait.sinceFrame = ClockOf(handle).frameCount();
}

void WaitUntil::await_suspend(Sequence::Handle handle) {
    auto& wait = PromiseOf(handle).wait;
    wait.kind = WaitKind::Condition;
    wait.sinceFrame = ClockOf(handle).frameCount();
    wait.condition = std::move(condition_);
}

Scheduler::~Scheduler() {
    for (auto& e : entries_) {
        if (auto handle = e.handle()) handle.destroy();
    }
}

bool Scheduler::RefuseStart(std::string_view name) {
    Log::Line("Sequence " + std::string(name) + " not started: its object is inactive");
    return false;
}

void Scheduler::Start(Component& owner, std::string_view name, Sequence&& sequence) {
    auto handle = sequence.release();
    if (!handle) return;
    if (!MayStart(owner, name)) {
        handle.destroy();
        return;
    }
    owner.gameObject().hadSequences_ = true;
    handle.promise().clock = &owner.gameObject().world().time();
    AddEntry(owner, Intern(name), Runs::kSequence).payload.handle = handle;
    newFrom_ = entries_.size();
    newSince_ = kNoneNew;
    ++depth_;
    Resume(entries_.size() - 1);
    --depth_;
    Sweep();
}

void Scheduler::StartDestroyAfter(Component& owner, std::string_view name, const ObjectRef& target,
                                  float seconds) {
    if (!MayStart(owner, name)) return;
    auto& object = owner.gameObject();
    object.hadSequences_ = true;
    // The wait as WaitForSeconds sets it, read off the same clock.
    const auto& time = object.world().time();
    auto& entry = AddEntry(owner, Intern(name), Runs::kDestroy);
    entry.payload.target = target;
    entry.until = time.time() + static_cast<double>(seconds);
    entry.sinceFrame = time.frameCount();
    entry.kind = WaitKind::ScaledSeconds;
    NoteNew(time.frameCount());
    Sweep();
}

Scheduler::Opening Scheduler::Open(Component& owner, std::string_view name) {
    if (!MayStart(owner, name)) return {nullptr, 0, nullptr};
    owner.gameObject().hadSequences_ = true;
    // Running from here on, as a coroutine is through its first resume: the index stays valid
    // because nothing is erased while the depth is raised.
    auto& entry = AddEntry(owner, Intern(name), Runs::kCall);
    entry.payload.then = nullptr;
    entry.running = true;
    const auto& clock = owner.gameObject().world().time();
    // No wait yet, so never due until WaitThen gives it one (and counts that one's frame).
    NoteNew(clock.frameCount());
    ++depth_;
    return {this, entries_.size() - 1, &clock};
}

inline const std::string* Scheduler::Intern(std::string_view name) {
    // Names are nearly always literals: the same text at the same address, which picks a slot
    // here; the text is still compared, so a reused buffer with new text is never mistaken.
    auto& recent =
        recentNames_[(reinterpret_cast<std::uintptr_t>(name.data()) >> 4) % recentNames_.size()];
    if (recent.data == name.data() && recent.interned->size() == name.size() &&
        SameText(recent.interned->data(), name.data(), name.size()))
        return recent.interned;
    return InternAgain(name, recent);
}

const std::string* Scheduler::InternAgain(std::string_view name, RecentName& recent) {
    auto known = names_.find(name);
    if (known == names_.end()) known = names_.emplace(name).first;
    recent = {name.data(), &*known};
    return &*known;
}

void Scheduler::Resume(std::size_t index) {
    if (entries_[index].runs != Runs::kSequence) {
        auto& entry = entries_[index];
        if (entry.runs == Runs::kDestroy) {
            if (auto* object = entry.payload.target.get()) object->world().Destroy(object);
        } else {
            entry.running = true;
            entry.payload.then(*entry.owner);
            // The call may have grown the list.
            entries_[index].running = false;
        }
        entries_[index].dead = sweepNeeded_ = true;
        return;
    }
    auto handle = entries_[index].payload.handle;
    entries_[index].running = true;
    handle.resume();
    // The walk may have grown the list; index stays valid because nothing is erased while a
    // sequence is on the stack.
    auto& entry = entries_[index];
    entry.running = false;
    if (entry.dead) sweepNeeded_ = true;  // stopped while it ran
    if (handle.done()) {
        if (auto error = handle.promise().error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                Log::Line("Sequence " + *entry.name + " failed: " + e.what());
            } catch (...) {
                Log::Line("Sequence " + *entry.name + " failed");
            }
        }
        entry.dead = sweepNeeded_ = true;
        return;
    }
    const auto& wait = handle.promise().wait;
    entry.kind = wait.kind;
    entry.until = wait.until;
    entry.sinceFrame = wait.sinceFrame;
    if (entry.kind == WaitKind::EndOfFrame) ++endOfFrameWaits_;
}

void Scheduler::Stop(const Component& owner, std::string_view name) {
    for (auto& e : entries_) {
        if (e.owner == &owner && *e.name == name) e.dead = sweepNeeded_ = true;
    }
    Sweep();
}

void Scheduler::StopAll(const Component& owner) {
    for (auto& e : entries_) {
        if (e.owner == &owner) e.dead = sweepNeeded_ = true;
    }
    for (auto& p : invokes_) {
        if (p.owner == &owner) p.dead = sweepNeeded_ = true;
    }
    Sweep();
}

void Scheduler::StopAllOf(const GameObject& object) {
    if (!object.hadSequences_) return;
    const auto id = object.id();
    for (auto& e : entries_) {
        if (e.object == id) e.dead = sweepNeeded_ = true;
    }
    for (auto& p : invokes_) {
        if (p.object.serial() == id) p.dead = sweepNeeded_ = true;
    }
    Sweep();
}

bool Scheduler::IsRunning(const Component& owner, std::string_view name) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) {
        return !e.dead && e.owner == &owner && *e.name == name;
    });
}

std::size_t Scheduler::CountRunning(const Component& owner, std::string_view name) const {
    return static_cast<std::size_t>(std::count_if(
        entries_.begin(), entries_.end(),
        [&](const Entry& e) { return !e.dead && e.owner == &owner && *e.name == name; }));
}

std::size_t Scheduler::runningCount() const {
    return static_cast<std::size_t>(
        std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.dead; }));
}

void Scheduler::Invoke(Component& owner, std::string_view operation, double at) {
    owner.gameObject().hadSequences_ = true;
    invokes_.push_back({&owner, owner.gameObject().ref(), std::string(operation), at});
}

void Scheduler::CancelInvoke(const Component& owner, std::string_view operation) {
    for (auto& p : invokes_) {
        if (p.owner == &owner && (operation.empty() || p.operation == operation))
            p.dead = sweepNeeded_ = true;
    }
}

bool Scheduler::Due(const Entry& entry, const Time& time, bool endOfFrame) const {
    if (endOfFrame) return entry.kind == WaitKind::EndOfFrame;
    // A wait never ends in the step of the frame that began it.
    if (entry.sinceFrame >= time.frameCount()) return false;
    switch (entry.kind) {
        case WaitKind::ScaledSeconds:
            return time.time() + kClockTolerance >= entry.until;
        case WaitKind::RealSeconds:
            return time.unscaledTime() + kClockTolerance >= entry.until;
        case WaitKind::NextFrame:
            return true;
        case WaitKind::Condition: {
            const auto& condition = entry.payload.handle.promise().wait.condition;
            return condition && condition();
        }
        default:
            return false;
    }
}

void Scheduler::ResumeTimed(const Time& time) {
    ++depth_;
    // Sequences started during this walk wait for the next one, and so do the removals and
    // openings started in this frame before it.
    const std::size_t count = newSince_ >= time.frameCount() ? newFrom_ : entries_.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (entries_[i].dead || entries_[i].running) continue;
        if (Due(entries_[i], time, false)) Resume(i);
    }
    RunInvokes(time);
    --depth_;
    Sweep();
}

void Scheduler::ResumeEndOfFrame(const Time& time) {
    ++depth_;
    if (endOfFrameWaits_ != 0) {
        endOfFrameWaits_ = 0;
        const std::size_t count = entries_.size();
        for (std::size_t i = 0; i < count; ++i) {
            if (entries_[i].dead) continue;
            if (!entries_[i].running && Due(entries_[i], time, true)) {
                Resume(i);
            } else if (entries_[i].kind == WaitKind::EndOfFrame) {
                ++endOfFrameWaits_;  // on the stack now: its turn is at the next frame's end
            }
        }
    }
    --depth_;
    Sweep();
}

void Scheduler::RunInvokes(const Time& time) {
    const std::size_t count = invokes_.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (invokes_[i].dead || time.time() + kClockTolerance < invokes_[i].at) continue;
        invokes_[i].dead = sweepNeeded_ = true;
        if (!invokes_[i].object) continue;
        Component* owner = invokes_[i].owner;
        const std::string operation = invokes_[i].operation;
        if (!InvokeOperation(*owner, operation)) {
            Log::Line("Invoke: no operation " + operation + " on " + owner->gameObject().name());
        }
    }
}

void Scheduler::Sweep() {
    // Only when something ended: a start or a stop of one sequence must not cost a walk of all.
    if (depth_ != 0 || !sweepNeeded_) return;
    sweepNeeded_ = false;
    auto dead = [](const Entry& e) { return e.dead && !e.running; };
    for (auto& e : entries_) {
        if (dead(e) && e.handle()) {
            e.payload.handle.destroy();
            e.payload.handle = {};
        }
    }
    // Closed up in order; the new entries' mark moves down with them.
    std::size_t kept = 0;
    std::size_t newFrom = newFrom_;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (dead(entries_[i])) {
            if (i < newFrom_) --newFrom;
            continue;
        }
        if (kept != i) entries_[kept] = std::move(entries_[i]);
        ++kept;
    }
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(kept), entries_.end());
    newFrom_ = newFrom;
    if (newFrom_ >= kept) newSince_ = kNoneNew;
    std::erase_if(invokes_, [](const Pending& p) { return p.dead; });
}

}  // namespace engine
