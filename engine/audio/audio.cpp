#include "engine/audio/audio.hpp"

#include <algorithm>

#include "engine/core/world.hpp"

namespace engine {

void AudioSource::Play() {
    playing = true;
    if (auto* backend = gameObject().world().audio()) backend->Played(*this);
}

void AudioSource::Stop() {
    if (!playing) return;
    playing = false;
    if (auto* backend = gameObject().world().audio()) backend->Stopped(*this);
}

void AudioSource::SetMute(bool value) {
    mute = value;
    if (auto* backend = gameObject().world().audio()) backend->Changed(*this);
}

void AudioSource::SetVolume(float value) {
    volume = std::clamp(value, 0.0f, 1.0f);
    if (auto* backend = gameObject().world().audio()) backend->Changed(*this);
}

}  // namespace engine
