#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/audio/audio.hpp"

struct Mix_Chunk;

namespace engine {
class World;
}

namespace media {

// Audio sources played by SDL2_mixer, one mixer channel per source: a source that plays again
// starts over on its own channel, so overlapping pops of one kind sound as one sound restarted.
// The game's own state (`playing`, `mute`, `volume`) stays the engine's: the mixer never changes
// it, so a replay of the same input plays out the same with or without a sound card.
class MixerAudio : public engine::AudioBackend {
  public:
    using Warn = std::function<void(const std::string&)>;

    // Opens the sound device and reads every assets/sounds/NAME.wav (clip name NAME). With no
    // sound device it says so once through `warn` and the game goes on silently.
    MixerAudio(const std::filesystem::path& soundsDir, Warn warn);
    ~MixerAudio() override;
    MixerAudio(const MixerAudio&) = delete;
    MixerAudio& operator=(const MixerAudio&) = delete;

    bool open() const { return open_; }
    // The file a clip plays from; throws app::RunError naming it when it is not on disk or
    // can't be read.
    void CheckClip(const std::string& clip) const;
    // Checks the clip of every audio source in the world's scenes, kept objects and templates, and
    // that every sound file in the folder could be read.
    void CheckClips(engine::World& world) const;

    void Played(engine::AudioSource& source) override;
    void Stopped(engine::AudioSource& source) override;
    void Changed(engine::AudioSource& source) override;
    std::optional<double> ClipSeconds(const engine::AudioSource& source) override;

  private:
    static const std::string& ClipOf(const engine::AudioSource& source);
    int ChannelOf(const engine::AudioSource& source) const;
    int TakeChannel(const engine::AudioSource& source);
    static int VolumeOf(const engine::AudioSource& source);

    std::filesystem::path dir_;
    Warn warn_;
    bool open_ = false;
    std::map<std::string, Mix_Chunk*, std::less<>> chunks_;
    std::vector<std::uint64_t> owners_;  // the source serial on each channel, 0 for none
    std::string unreadable_;             // the first sound file that would not load
    std::vector<std::string> warned_;    // clips already reported missing
    engine::ClipLengths lengths_;        // from the files, sound device or not
};

}  // namespace media
