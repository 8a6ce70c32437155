#pragma once

#include <string>
#include <vector>

#include "engine/audio/audio.hpp"

namespace testing_support {

// An audio backend that plays nothing and notes each clip started and stopped, in order.
class HeardSounds : public engine::AudioBackend {
  public:
    void Played(engine::AudioSource& source) override { played.push_back(source.clip); }
    void Stopped(engine::AudioSource& source) override { stopped.push_back(source.clip); }
    std::vector<std::string> played, stopped;
};

}  // namespace testing_support
