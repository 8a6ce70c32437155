#pragma once

#include <cstdint>

namespace engine {

// The game's clocks. `time` is the game clock: scaled seconds since start, standing still while the
// time scale is 0. Both clocks advance at the very end of a frame, so every step of one frame sees
// the same time.
class Time {
  public:
    double time() const { return time_; }
    double unscaledTime() const { return unscaledTime_; }
    float deltaTime() const { return deltaTime_; }
    float unscaledDeltaTime() const { return unscaledDeltaTime_; }
    float timeScale() const { return timeScale_; }
    void setTimeScale(float scale) { timeScale_ = scale < 0.0f ? 0.0f : scale; }
    std::int64_t frameCount() const { return frameCount_; }

    // The static view the components use: Time::Now().deltaTime() and friends.
    static Time& Now();

  private:
    friend class World;
    void BeginFrame(double unscaledDt) {
        unscaledDeltaTime_ = static_cast<float>(unscaledDt);
        scaledStep_ = unscaledDt * static_cast<double>(timeScale_);
        deltaTime_ = static_cast<float>(scaledStep_);
    }
    void EndFrame() {
        time_ += scaledStep_;
        unscaledTime_ += static_cast<double>(unscaledDeltaTime_);
        ++frameCount_;
    }

    double time_ = 0;
    double unscaledTime_ = 0;
    double scaledStep_ = 0;
    float deltaTime_ = 0;
    float unscaledDeltaTime_ = 0;
    float timeScale_ = 1;
    std::int64_t frameCount_ = 0;
};

}  // namespace engine
