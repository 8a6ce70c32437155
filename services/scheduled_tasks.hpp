#pragma once

#include <functional>

#include "engine/core/component.hpp"
#include "engine/sequence/sequence.hpp"

namespace game {

// Delayed tasks of the shared services: a parameterless task runs once, a number of seconds of
// game time after it was scheduled, as a sequence of the component it was scheduled on. The
// countdown's class `Timer` carries these under the same names (Timer::Task, Timer::Schedule,
// Timer::DoTask); this is their one implementation.
class ScheduledTasks {
  public:
    using Task = std::function<void()>;

    // Runs `task` once after `delay` scaled seconds, in the sequence step of a later frame (never
    // inside this call). The wait stands still while the time scale is 0, and the task never runs
    // if `_behaviour`'s object is destroyed or deactivated first. No queue, no cancelling, no
    // de-duplication: every call schedules on its own.
    static void Schedule(engine::Component& _behaviour, float delay, Task task);
    // The sequence Schedule starts: waits `delay` scaled seconds, then runs `task`.
    static engine::Sequence DoTask(Task task, float delay);

    // The component the last task was scheduled on; nothing reads it back.
    static engine::Ref<engine::Component> behaviour;
};

}  // namespace game
