#pragma once

#include <filesystem>
#include <map>
#include <optional>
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
    // How long the source's clip plays, in seconds; none when the backend can't tell, and the
    // source then plays until it is stopped.
    virtual std::optional<double> ClipSeconds(const AudioSource& /*source*/) { return {}; }
};

// The lengths of the sound files in a folder (NAME.wav for clip NAME), read from their headers
// once each. Both backends answer from the files, so that a source stops playing at the same
// moment with a sound card, without one and headless.
class ClipLengths {
  public:
    explicit ClipLengths(std::filesystem::path folder) : folder_(std::move(folder)) {}
    std::optional<double> Of(const std::string& clip);

    // The length of a WAV file's sound; none when it is no readable PCM WAV file.
    static std::optional<double> WavSeconds(const std::filesystem::path& file);

  private:
    std::filesystem::path folder_;
    std::map<std::string, std::optional<double>, std::less<>> known_;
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
    // A clip that does not loop has stopped playing once its length has passed.
    void Update() override;
    // Plays the clip from its start.
    void Play();
    void Stop();
    bool isPlaying() const { return playing; }
    void SetMute(bool value);
    void SetVolume(float value);

  private:
    double endsAt_ = 0;  // unscaled seconds; never when the length is not known
    bool endKnown_ = false;
};

}  // namespace engine
