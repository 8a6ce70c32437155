#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

// An animator's clips as scene data gives them. Clips never change once loaded, so every copy of
// an animator (a spawned balloon's, a pooled text's) shares one set: the data and the clips read
// from it when it was loaded.
class AnimationClips {
  public:
    enum class Property { PositionX, PositionY, Scale, ScaleX, ScaleY, Alpha };
    struct Track {
        std::string path;                           // from the animator's object, "" for itself
        std::optional<Property> property;           // none when the data names one nobody can play
        std::vector<std::pair<float, float>> keys;  // [normalised time, value]
        std::size_t slot = 0;                       // where an animator keeps this track's target
    };
    struct Clip {
        float duration = 1;
        bool loop = false;
        std::vector<Track> tracks;
    };
    using ClipMap = std::map<std::string, Clip, std::less<>>;
    // Data that does not make clips: which clip, track, key or field, and what was wrong.
    class DataError : public std::runtime_error {
      public:
        using std::runtime_error::runtime_error;
    };

    AnimationClips();  // no clips
    // Reads and checks the clips at once; throws DataError for data that does not make clips.
    explicit AnimationClips(nlohmann::json data);

    const nlohmann::json& data() const { return shared_->data; }
    // The clips by name, and how many tracks they hold together.
    const ClipMap& clips() const;
    std::size_t trackCount() const;
    const Clip* Find(std::string_view name) const;
    // The clip of that name with the name as this set keeps it (which lives as long as the set).
    const ClipMap::value_type* FindEntry(std::string_view name) const;
    // Which set this is: every set read gets its own number, never reused, so an animator can
    // tell the set it looked in before from one put in its place since.
    std::uint64_t serial() const { return shared_->serial; }

  private:
    struct Shared {
        nlohmann::json data;
        std::optional<ClipMap> clips;
        std::size_t trackCount = 0;
        std::uint64_t serial = 0;
    };
    void Read() const;

    std::shared_ptr<Shared> shared_;
};

}  // namespace engine
