#include "engine/anim/clips.hpp"

#include <algorithm>

namespace engine {

namespace {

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

}  // namespace

AnimationClips::AnimationClips() {
    // Every animator made without clips shares this one empty set.
    static const auto none = std::make_shared<Shared>(Shared{nlohmann::json::object(), {}, 0});
    shared_ = none;
}

AnimationClips::AnimationClips(nlohmann::json data)
    : shared_(std::make_shared<Shared>(Shared{std::move(data), {}, 0})) {}

const AnimationClips::ClipMap& AnimationClips::clips() const {
    if (!shared_->clips) Read();
    return *shared_->clips;
}

std::size_t AnimationClips::trackCount() const {
    if (!shared_->clips) Read();
    return shared_->trackCount;
}

const AnimationClips::Clip* AnimationClips::Find(std::string_view name) const {
    const auto& all = clips();
    auto it = all.find(name);
    return it == all.end() ? nullptr : &it->second;
}

void AnimationClips::Read() const {
    ClipMap read;
    std::size_t slots = 0;
    const auto& data = shared_->data;
    if (data.is_object()) {
        for (const auto& [name, clipData] : data.items()) {
            Clip clip;
            clip.duration = std::max(0.001f, clipData.value("duration", 1.0f));
            clip.loop = clipData.value("loop", false);
            for (const auto& t : clipData.value("tracks", nlohmann::json::array())) {
                Track track{
                    t.value("path", ""), PropertyNamed(t.value("property", "")), {}, slots++};
                // A track nobody can play is left unread, as a copy skips it.
                if (track.property) {
                    for (const auto& k : t.value("keys", nlohmann::json::array()))
                        track.keys.emplace_back(k.at(0).get<float>(), k.at(1).get<float>());
                }
                clip.tracks.push_back(std::move(track));
            }
            read.emplace(name, std::move(clip));
        }
    }
    shared_->clips = std::move(read);
    shared_->trackCount = slots;
}

}  // namespace engine
