#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/core/component.hpp"

namespace engine {

// An animation state machine played by state name. The states and their clips are scene data;
// the machine keeps its current state, playback and parameters.
class Animator : public Component {
  public:
    std::vector<std::string> states;
    std::string state;  // the current state ("" before anything plays)
    float normalizedTime = 0;
    bool playing = false;
    std::map<std::string, bool> parameters;

    void Play(const std::string& stateName, int layer = 0, float time = 0.0f);
    void SetBool(const std::string& name, bool value) { parameters[name] = value; }
    bool GetBool(const std::string& name) const;
    void SetTrigger(const std::string& name);
    void StopPlayback() { playing = false; }
    bool HasState(const std::string& stateName) const;
    std::vector<std::string> triggers;  // triggers set and not yet consumed
};

// A burst of particles that plays and stops; the window draws it.
class ParticleSystem : public Component {
  public:
    bool playing = false;
    bool playOnAwake = false;
    void Awake() override {
        if (playOnAwake) Play();
    }
    void Play() { playing = true; }
    void Stop() { playing = false; }
    bool isPlaying() const { return playing; }
};

}  // namespace engine
