/*
 * Reads clip data from JSON into immutable sets that animators with equal data share. ReadShared
 * looks the data's text up among the sets still in use and otherwise checks and reads it clip by
 * clip, track by track and key by key, throwing a DataError that names the faulty place. Each
 * track gets a slot number unique within its set, which animators use to index their own bound
 * targets. A serial number tells one set put into an animator from the next.
 */
#include "engine/anim/clips.hpp"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>

#include "engine/data/codec.hpp"

namespace engine {

namespace {

// The first number given out is 1, so the 0 an animator starts with matches no set. The counter is
// atomic, so sets made on different threads get different numbers.
std::uint64_t NextSerial() {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

// An unknown name is no error here: the track is left without a property, and the animator logs it
// when binding.
std::optional<AnimationClips::Property> PropertyNamed(const std::string& name) {
    using Property = AnimationClips::Property;
    static const std::map<std::string, Property, std::less<>> properties = {
        {"position.x", Property::PositionX}, {"position.y", Property::PositionY},
        {"scale", Property::Scale},          {"scale.x", Property::ScaleX},
        {"scale.y", Property::ScaleY},       {"alpha", Property::Alpha}};
    auto it = properties.find(name);
    if (it == properties.end()) return std::nullopt;
    return it->second;
}

// Callers go on to use the value right after their check, so they rely on this not returning.
[[noreturn]] void Refuse(const std::string& where, const std::string& what,
                         const nlohmann::json& got) {
    throw AnimationClips::DataError(where + ": expected " + what + ", got " +
                                    detail::Describe(got));
}

// Turns the codec's error into a DataError that carries the place, such as "clip 'Pop' track 0 key
// 1 time: " and the codec's own text.
float Number(const nlohmann::json& j, const std::string& where) {
    try {
        return detail::ReadFloat(j);
    } catch (const CodecError& e) {
        throw AnimationClips::DataError(where + ": " + e.what());
    }
}

// A member of a JSON object when present, checked to be of the kind asked for.
const nlohmann::json* Member(const nlohmann::json& object, const char* name, const char* what,
                             bool (nlohmann::json::*is)() const noexcept,
                             const std::string& where) {
    const auto it = object.find(name);
    // Only a missing member is optional. One written as null is present, fails the kind check and
    // is refused.
    if (it == object.end()) return nullptr;
    if (!((*it).*is)()) Refuse(where + " " + name, what, *it);
    return &*it;
}

AnimationClips::Track ReadTrack(const nlohmann::json& t, const std::string& where,
                                std::size_t slot) {
    if (!t.is_object()) Refuse(where, "a track object", t);
    AnimationClips::Track track;
    track.slot = slot;
    if (const auto* path = Member(t, "path", "a string", &Json::is_string, where))
        track.path = path->get<std::string>();
    if (const auto* property = Member(t, "property", "a string", &Json::is_string, where))
        track.property = PropertyNamed(property->get<std::string>());
    const auto* keys = Member(t, "keys", "an array of keys", &Json::is_array, where);
    // Without keys the track can still be played, and the animator's sampling then yields 0 for
    // it.
    if (!keys) return track;
    // Keys are kept in the order given and their times are not compared, so the data itself has to
    // list them in rising time.
    for (std::size_t i = 0; i < keys->size(); ++i) {
        const auto& k = (*keys)[i];
        const std::string at = where + " key " + std::to_string(i);
        if (!k.is_array() || k.size() != 2) Refuse(at, "[time, value]", k);
        const float time = Number(k[0], at + " time");
        const float value = Number(k[1], at + " value");
        // A track nobody can play is checked but left unread, as a copy skips it.
        if (track.property) track.keys.emplace_back(time, value);
    }
    return track;
}

}  // namespace

AnimationClips::AnimationClips() {
    // Every animator made without clips shares this one empty set.
    static const auto none = std::make_shared<const Read>(Read{nlohmann::json::object(), {}, 0});
    // The serial is shared along with the set, so replacing one empty set by another causes no new
    // binding.
    static const std::uint64_t noneSerial = NextSerial();
    read_ = none;
    serial_ = noneSerial;
}

// The serial is new even when ReadShared hands back a set already in use, so it marks this
// construction and not the content. Putting in equal data therefore still makes an animator bind
// again.
AnimationClips::AnimationClips(nlohmann::json data)
    : read_(ReadShared(std::move(data))), serial_(NextSerial()) {}

const AnimationClips::Clip* AnimationClips::Find(std::string_view name) const {
    const auto* entry = FindEntry(name);
    return entry ? &entry->second : nullptr;
}

// The entry lies inside the shared set and stays valid only as long as something holds that set.
const AnimationClips::ClipMap::value_type* AnimationClips::FindEntry(std::string_view name) const {
    const auto& all = clips();
    auto it = all.find(name);
    return it == all.end() ? nullptr : &*it;
}

std::shared_ptr<const AnimationClips::Read> AnimationClips::ReadShared(nlohmann::json data) {
    // By the data's text: equal data reads the same clips. Entries whose sets have all gone are
    // dropped as others are added.
    static std::mutex guard;
    // Weak pointers, so that this table doesn't keep a set alive once its last user has gone.
    static std::unordered_map<std::string, std::weak_ptr<const Read>> known;
    // Taken before the data is moved into the set below, as it is needed again as the key.
    std::string text = data.dump();
    {
        const std::lock_guard lock(guard);
        if (auto it = known.find(text); it != known.end()) {
            // Locking the weak pointer tests and takes hold in one step, so the set can't go in
            // between.
            if (auto live = it->second.lock()) return live;
        }
    }
    // Reading happens outside the lock. Two threads with the same new text may both read it; each
    // gets a valid set, and the one stored last is found from then on. A refusal throws before
    // anything is stored.
    ClipMap read;
    std::size_t slots = 0;
    // Null means no clips at all; other kinds of value are refused.
    if (!data.is_object() && !data.is_null()) Refuse("clips", "an object of clips by name", data);
    if (data.is_object()) {
        for (const auto& [name, clipData] : data.items()) {
            const std::string where = "clip '" + name + "'";
            if (!clipData.is_object()) Refuse(where, "a clip object", clipData);
            Clip clip;
            // The animator divides by the duration, so one of 0 or less is raised to 0.001.
            if (const auto* d = Member(clipData, "duration", "a number", &Json::is_number, where))
                clip.duration = std::max(0.001f, Number(*d, where + " duration"));
            if (const auto* loop =
                    Member(clipData, "loop", "true or false", &Json::is_boolean, where))
                clip.loop = loop->get<bool>();
            if (const auto* tracks =
                    Member(clipData, "tracks", "an array of tracks", &Json::is_array, where)) {
                for (std::size_t i = 0; i < tracks->size(); ++i) {
                    // The count runs on across clips: if the first has two tracks they get slots 0
                    // and 1, and the next clip starts at 2. The final count is the number of slots
                    // in the set.
                    clip.tracks.push_back(
                        ReadTrack((*tracks)[i], where + " track " + std::to_string(i), slots++));
                }
            }
            read.emplace(name, std::move(clip));
        }
    }
    auto shared = std::make_shared<const Read>(Read{std::move(data), std::move(read), slots});
    const std::lock_guard lock(guard);
    std::erase_if(known, [](const auto& entry) { return entry.second.expired(); });
    known[std::move(text)] = shared;
    return shared;
}

}  // namespace engine
