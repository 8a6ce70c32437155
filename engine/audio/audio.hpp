#pragma once

#include <string>

#include "engine/core/component.hpp"

namespace engine {

class AudioSource;

// Plays audio sources. The window's mixer plays them; headless, sources only keep their state and
// the runner traces what was played.
class AudioBackend {
  public:
    virtual ~AudioBackend() = default;
    virtual void Played(AudioSource& source) = 0;
    virtual void Stopped(AudioSource& source) = 0;
    virtual void Changed(AudioSource& /*source*/) {}  // mute or volume
};

class AudioSource : public Component {
  public:
    std::string clip;
    bool mute = false;
    float volume = 1;
    bool loop = false;
    bool playOnAwake = false;
    bool playing = false;

    void Awake() override {
        if (playOnAwake) Play();
    }
    void OnDestroy() override { Stop(); }
    // Plays the clip from its start.
    void Play();
    void Stop();
    bool isPlaying() const { return playing; }
    void SetMute(bool value);
    void SetVolume(float value);
};

}  // namespace engine
