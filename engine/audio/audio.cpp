/*
 * Keeps the play state of sound sources and works out when a clip ends from the header of its WAV
 * file. Play asks the backend for the clip's length and sets a deadline on the unscaled clock,
 * which Update checks each frame. State changes reach the backend if the world has one; without
 * one, only the fields change.
 */
#include "engine/audio/audio.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>

#include "engine/core/world.hpp"

namespace engine {

void AudioSource::Play() {
    playing = true;
    // Drops the deadline of an earlier play, which could otherwise cut this one short.
    endKnown_ = false;
    auto& world = gameObject().world();
    auto* backend = world.audio();
    if (!backend) return;
    if (const auto length = backend->ClipSeconds(*this); length && !loop) {
        endsAt_ = world.time().unscaledTime() + *length;
        endKnown_ = true;
    }
    backend->Played(*this);
}

void AudioSource::Update() {
    // A clip that runs out only clears the flags here; Stopped is sent from Stop alone.
    if (playing && endKnown_ && gameObject().world().time().unscaledTime() >= endsAt_) {
        playing = false;
        endKnown_ = false;
    }
}

void AudioSource::Stop() {
    // Destroying a source also comes through here, so one that is not playing sends nothing.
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

std::optional<double> ClipLengths::Of(const std::string& clip) {
    auto known = known_.find(clip);
    // A failed read is kept as an empty length too, so a missing file is not opened again.
    if (known == known_.end())
        known = known_.emplace(clip, WavSeconds(folder_ / (clip + ".wav"))).first;
    return known->second;
}

std::optional<double> ClipLengths::WavSeconds(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    auto read = [&in](auto& bytes) {
        return static_cast<bool>(in.read(reinterpret_cast<char*>(bytes.data()),
                                         static_cast<std::streamsize>(bytes.size())));
    };
    // Lowest byte first: 0x44 0xAC 0 0 gives 44100.
    auto little = [](const auto& bytes, std::size_t at, std::size_t count) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < count; ++i)
            value |= static_cast<std::uint32_t>(bytes[at + i]) << (8 * i);
        return value;
    };
    std::array<unsigned char, 12> riff{};
    if (!read(riff) || std::string_view(reinterpret_cast<const char*>(riff.data()), 4) != "RIFF" ||
        std::string_view(reinterpret_cast<const char*>(riff.data()) + 8, 4) != "WAVE")
        return {};
    // Chunks follow one another, each with its id and size, padded to an even length.
    std::uint32_t byteRate = 0;
    std::array<unsigned char, 8> header{};
    while (read(header)) {
        const std::string_view id(reinterpret_cast<const char*>(header.data()), 4);
        const std::uint32_t size = little(header, 4, 4);
        if (id == "fmt ") {
            std::array<unsigned char, 16> format{};
            if (size < format.size() || !read(format)) return {};
            byteRate = little(format, 8, 4);
            // Skips what is left of the chunk: an 18-byte one leaves 2 bytes.
            in.seekg(static_cast<std::streamoff>(size - format.size() + (size & 1u)),
                     std::ios::cur);
        } else if (id == "data") {
            if (byteRate == 0) return {};
            // 88200 bytes at 44100 a second last 2 seconds.
            return static_cast<double>(size) / byteRate;
        } else {
            in.seekg(static_cast<std::streamoff>(size + (size & 1u)), std::ios::cur);
        }
    }
    return {};
}

}  // namespace engine
