/*
 * Plays the engine's audio sources through SDL_mixer. The constructor opens the device and loads
 * the .wav files of a directory by name; Played, Stopped and Changed then act on the mixer channel
 * that owners_ records for a source. When the device can't be opened, open_ stays false and those
 * three do nothing, while CheckClips and ClipSeconds still answer.
 */
#include "platform/media/mixer_audio.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "app/run_errors.hpp"
#include "engine/core/world.hpp"

namespace media {

namespace {

constexpr int kFirstChannels = 16;

// Visits the object's own sources first, then those of its children, at any depth.
void ForEachSource(const engine::GameObject& object,
                   const std::function<void(const engine::AudioSource&)>& visit) {
    for (const auto& c : object.components()) {
        if (auto* source = dynamic_cast<const engine::AudioSource*>(c.get())) visit(*source);
    }
    for (auto* child = object.firstChild(); child; child = child->nextSibling())
        ForEachSource(*child, visit);
}

}  // namespace

MixerAudio::MixerAudio(const std::filesystem::path& soundsDir, Warn warn)
    : dir_(soundsDir), warn_(std::move(warn)), lengths_(soundsDir) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        warn_(std::string("no sound (") + SDL_GetError() + "): the game goes on silently");
        return;
    }
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        warn_(std::string("no sound (") + Mix_GetError() + "): the game goes on silently");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    open_ = true;
    // The index is the mixer's channel and the value the serial of the source that holds it, with
    // 0 for a free one.
    owners_.assign(static_cast<std::size_t>(Mix_AllocateChannels(kFirstChannels)), 0);
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir_, error)) {
        if (entry.path().extension() != ".wav") continue;
        Mix_Chunk* chunk = Mix_LoadWAV(entry.path().c_str());
        if (!chunk) {
            // Loading goes on past a bad file; the first failure is kept for CheckClips to throw.
            if (unreadable_.empty())
                unreadable_ =
                    "can't read the sound " + entry.path().string() + ": " + Mix_GetError();
            continue;
        }
        // The key is the name without its ending: pop.wav is found as "pop".
        chunks_[entry.path().stem().string()] = chunk;
    }
}

MixerAudio::~MixerAudio() {
    if (!open_) return;
    // Playback must stop before the chunks are freed, and they are freed while the mixer is still
    // open.
    Mix_HaltChannel(-1);
    for (auto& [name, chunk] : chunks_)
        Mix_FreeChunk(chunk);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void MixerAudio::CheckClip(const std::string& clip) const {
    if (clip.empty()) return;
    const auto file = dir_ / (clip + ".wav");
    // With a device the clip must have been loaded; without one nothing was, so the file itself is
    // looked for.
    if (open_ ? !chunks_.contains(clip) : !std::filesystem::is_regular_file(file))
        throw app::RunError("the sound " + file.string() + " is missing");
}

void MixerAudio::CheckClips(engine::World& world) const {
    if (!unreadable_.empty()) throw app::RunError(unreadable_);
    const auto check = [this](const engine::AudioSource& source) { CheckClip(ClipOf(source)); };
    for (auto* holder : {&world.sceneRoot(), &world.keptRoot(), &world.templateRoot()})
        ForEachSource(*holder, check);
}

const std::string& MixerAudio::ClipOf(const engine::AudioSource& source) {
    // A source without a clip of its own is named after its sound, as the trace shows it.
    return source.clip.empty() ? source.gameObject().name() : source.clip;
}

int MixerAudio::VolumeOf(const engine::AudioSource& source) {
    if (source.mute) return 0;
    // Volume 0.5 becomes 64 of the mixer's 128; values outside 0..1 are clamped.
    return static_cast<int>(std::lround(std::clamp(source.volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

int MixerAudio::ChannelOf(const engine::AudioSource& source) const {
    const auto it = std::find(owners_.begin(), owners_.end(), source.serial());
    return it == owners_.end() ? -1 : static_cast<int>(it - owners_.begin());
}

// A source keeps its channel, so playing it again restarts its sound instead of layering a second
// one.
int MixerAudio::TakeChannel(const engine::AudioSource& source) {
    if (const int own = ChannelOf(source); own >= 0) return own;
    for (std::size_t i = 0; i < owners_.size(); ++i) {
        // A channel whose sound has ended still carries its old owner until another source takes
        // it here.
        if (owners_[i] == 0 || !Mix_Playing(static_cast<int>(i))) {
            owners_[i] = source.serial();
            return static_cast<int>(i);
        }
    }
    const std::size_t first = owners_.size();
    // With all channels busy their number doubles, 16 to 32, and the source gets the first new
    // one. If the mixer adds none, -1 makes Played drop the sound.
    owners_.resize(static_cast<std::size_t>(Mix_AllocateChannels(static_cast<int>(first * 2))), 0);
    if (owners_.size() <= first) return -1;
    owners_[first] = source.serial();
    return static_cast<int>(first);
}

void MixerAudio::Played(engine::AudioSource& source) {
    if (!open_) return;
    const std::string& clip = ClipOf(source);
    const auto chunk = chunks_.find(clip);
    if (chunk == chunks_.end()) {
        // Each missing clip is warned about once, however often it is played.
        if (std::find(warned_.begin(), warned_.end(), clip) == warned_.end()) {
            warned_.push_back(clip);
            warn_("no sound named " + clip + " in " + dir_.string());
        }
        return;
    }
    const int channel = TakeChannel(source);
    if (channel < 0) return;
    Mix_HaltChannel(channel);
    // The volume is set before the start, so the sound doesn't begin at the level left by the
    // channel's last user. A loop count of -1 repeats without end, 0 plays once.
    Mix_Volume(channel, VolumeOf(source));
    Mix_PlayChannel(channel, chunk->second, source.loop ? -1 : 0);
}

void MixerAudio::Stopped(engine::AudioSource& source) {
    if (!open_) return;
    const int channel = ChannelOf(source);
    if (channel < 0) return;
    Mix_HaltChannel(channel);
    // Freeing the channel keeps a later Changed from altering the volume of one this source no
    // longer uses.
    owners_[static_cast<std::size_t>(channel)] = 0;
}

void MixerAudio::Changed(engine::AudioSource& source) {
    if (!open_) return;
    if (const int channel = ChannelOf(source); channel >= 0) Mix_Volume(channel, VolumeOf(source));
}

std::optional<double> MixerAudio::ClipSeconds(const engine::AudioSource& source) {
    // Doesn't depend on open_, so lengths are looked up in a silent game too.
    return lengths_.Of(ClipOf(source));
}

}  // namespace media
