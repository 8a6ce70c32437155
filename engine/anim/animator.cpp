#include "engine/anim/animator.hpp"

#include <algorithm>

#include "engine/core/world.hpp"
#include "engine/log/log.hpp"
#include "engine/ui/ui.hpp"

namespace engine {

namespace {

float Sample(const std::vector<std::pair<float, float>>& keys, float t) {
    if (keys.empty()) return 0;
    if (t <= keys.front().first) return keys.front().second;
    for (std::size_t i = 1; i < keys.size(); ++i) {
        if (t <= keys[i].first) {
            const auto [t0, v0] = keys[i - 1];
            const auto [t1, v1] = keys[i];
            return t1 > t0 ? v0 + (v1 - v0) * (t - t0) / (t1 - t0) : v1;
        }
    }
    return keys.back().second;
}

}  // namespace

void Animator::Awake() {
    BuildClips();
}

void Animator::BuildClips() {
    built_.clear();
    if (!clips.is_object()) return;
    static const std::map<std::string, Track::Property> properties = {
        {"position.x", Track::Property::PositionX}, {"position.y", Track::Property::PositionY},
        {"scale", Track::Property::Scale},          {"scale.x", Track::Property::ScaleX},
        {"scale.y", Track::Property::ScaleY},       {"alpha", Track::Property::Alpha}};
    for (const auto& [name, data] : clips.items()) {
        Clip clip;
        clip.duration = std::max(0.001f, data.value("duration", 1.0f));
        clip.loop = data.value("loop", false);
        for (const auto& t : data.value("tracks", nlohmann::json::array())) {
            const std::string path = t.value("path", "");
            auto* target = path.empty() ? &gameObject() : gameObject().FindChild(path);
            auto property = properties.find(t.value("property", ""));
            if (!target || property == properties.end()) {
                Log::Line("Animator on " + gameObject().name() + ": clip " + name +
                          " has a track it can't play");
                continue;
            }
            Track track{target->ref(), property->second, {}, {}, {}};
            for (const auto& k : t.value("keys", nlohmann::json::array())) {
                track.keys.emplace_back(k.at(0).get<float>(), k.at(1).get<float>());
            }
            clip.tracks.push_back(std::move(track));
        }
        built_.emplace(name, std::move(clip));
    }
}

void Animator::Update() {
    if (!playing) return;
    auto it = built_.find(state);
    if (it == built_.end()) return;
    const auto& clip = it->second;
    const auto& time = Time::Now();
    normalizedTime += (unscaledTime ? time.unscaledDeltaTime() : time.deltaTime()) / clip.duration;
    if (normalizedTime >= 1)
        normalizedTime = clip.loop ? normalizedTime - std::floor(normalizedTime) : 1;
    Apply(clip, normalizedTime);
}

void Animator::Apply(const Clip& clip, float t) const {
    for (const auto& track : clip.tracks) {
        auto* target = track.target.get();
        if (!target) continue;
        const float v = Sample(track.keys, t);
        auto p = target->localPosition();
        auto s = target->localScale();
        switch (track.property) {
            case Track::Property::PositionX:
                target->setLocalPosition({v, p.y, p.z});
                break;
            case Track::Property::PositionY:
                target->setLocalPosition({p.x, v, p.z});
                break;
            case Track::Property::Scale:
                target->setLocalScale({v, v, s.z});
                break;
            case Track::Property::ScaleX:
                target->setLocalScale({v, s.y, s.z});
                break;
            case Track::Property::ScaleY:
                target->setLocalScale({s.x, v, s.z});
                break;
            case Track::Property::Alpha:
                if (!track.image && !track.text) {
                    track.image = target->GetComponent<Image>();
                    track.text = target->GetComponent<Text>();
                }
                if (auto* image = track.image.get()) image->color.a = v;
                if (auto* text = track.text.get()) text->color.a = v;
                break;
        }
    }
}

void Animator::Play(const std::string& stateName, int /*layer*/, float time) {
    if (!states.empty() && !HasState(stateName)) {
        Log::Line("Animator on " + gameObject().name() + " has no state " + stateName);
        return;
    }
    state = stateName;
    normalizedTime = time;
    playing = true;
    if (auto it = built_.find(state); it != built_.end()) Apply(it->second, normalizedTime);
}

void Animator::SetBool(const std::string& name, bool value) {
    parameters[name] = value;
    if (!transitions.is_array()) return;
    for (const auto& t : transitions) {
        if (t.value("parameter", "") == name && t.value("value", false) == value) {
            Play(t.value("state", ""), 0, 0);
            return;
        }
    }
}

bool Animator::GetBool(const std::string& name) const {
    auto it = parameters.find(name);
    return it != parameters.end() && it->second;
}

void Animator::SetTrigger(const std::string& name) {
    if (std::find(triggers.begin(), triggers.end(), name) == triggers.end())
        triggers.push_back(name);
}

void Animator::ResetTrigger(const std::string& name) {
    std::erase(triggers, name);
}

bool Animator::HasState(const std::string& stateName) const {
    return std::find(states.begin(), states.end(), stateName) != states.end();
}

bool Animator::AtRest() const {
    if (!playing) return true;
    auto it = built_.find(state);
    return it == built_.end() || (!it->second.loop && normalizedTime >= 1);
}

void ParticleSystem::Play() {
    playing = true;
    startedAt = static_cast<float>(gameObject().world().time().time());
}

}  // namespace engine
