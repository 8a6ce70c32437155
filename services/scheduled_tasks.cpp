/*
 * Runs a task after a delay by starting a coroutine on the given component; the coroutine's own
 * parameter holds the task during the wait.
 */
#include "services/scheduled_tasks.hpp"

namespace game {

engine::Ref<engine::Component> ScheduledTasks::behaviour;

void ScheduledTasks::Schedule(engine::Component& _behaviour, float delay, Task task) {
    behaviour = &_behaviour;
    _behaviour.StartCoroutine("DoTask", DoTask(std::move(task), delay));
}

engine::Sequence ScheduledTasks::DoTask(Task task, float delay) {
    const engine::WaitForSeconds wait(delay);
    co_await wait;
    if (task) task();
}

}  // namespace game
