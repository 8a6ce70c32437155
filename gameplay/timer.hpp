#pragma once

#include <string>

#include "engine/core/component.hpp"
#include "engine/ui/ui.hpp"
#include "services/scheduled_tasks.hpp"

namespace engine {
class Registry;
}

namespace game {

// The countdown of a game, on the "TimerText" object next to its label. It counts whole seconds and
// hundredths down, shows them as minutes:seconds:hundredths, turns red in the last five seconds and
// ends the game when the time has run out.
class Timer : public engine::Component {
  public:
    engine::Ref<engine::Text> timer;
    float minutes = 0;
    float seconds = 0;
    bool gameoverCalled = false;
    bool gamePaused = false;
    bool videoAvailableChecked = false;

    static engine::Ref<Timer> instance;

    void Awake() override;
    void Update() override;
    // Moves the clock by `amount` seconds; a negative amount takes time away.
    void AddTime(float amount);

    float milisecondsLeft() const { return miliseconds; }

    // The delayed tasks of the shared services, on this class as the game's code knows them.
    using Task = ScheduledTasks::Task;
    static void Schedule(engine::Component& behaviour, float delay, Task task) {
        ScheduledTasks::Schedule(behaviour, delay, std::move(task));
    }
    static engine::Sequence DoTask(Task task, float delay) {
        return ScheduledTasks::DoTask(std::move(task), delay);
    }

  private:
    friend void RegisterTimer(engine::Registry&);
    void CountDown();
    void ShowTime();

    float miliseconds = 0;
    std::string secondsString;
    std::string milisecondsString;
};

// The end of a game, run once by the countdown when its time has run out.
void EndTheGame(Timer& timer);

}  // namespace game
