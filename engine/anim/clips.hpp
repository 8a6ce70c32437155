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
// from it when it was loaded. Sets read from the same data share what was read, too: a scene's
// pooled texts each carry the same clips, and a busy frame then reads one copy of them instead of
// one per text.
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

    const nlohmann::json& data() const { return read_->data; }
    // The clips by name, and how many tracks they hold together.
    const ClipMap& clips() const { return read_->clips; }
    std::size_t trackCount() const { return read_->trackCount; }
    const Clip* Find(std::string_view name) const;
    // The clip of that name with the name as this set keeps it (which lives as long as the set).
    const ClipMap::value_type* FindEntry(std::string_view name) const;
    // Which set this is: every set read gets its own number, never reused (even when its data is
    // that of another set), so an animator can tell the set it looked in before from one put in
    // its place since. Kept beside the animator's own fields: every frame of a playing state asks.
    std::uint64_t serial() const { return serial_; }

  private:
    struct Read {
        nlohmann::json data;
        ClipMap clips;
        std::size_t trackCount = 0;
    };
    // What the data makes, shared with every live set read from equal data.
    static std::shared_ptr<const Read> ReadShared(nlohmann::json data);

    std::shared_ptr<const Read> read_;
    std::uint64_t serial_ = 0;
};

}  // namespace engine
