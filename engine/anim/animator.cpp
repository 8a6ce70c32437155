/*
 * Plays animation clips on a tree of objects, one named state at a time. Awake binds the clips'
 * tracks to objects of this copy; Update then takes a waiting trigger, advances the normalised
 * time, writes the sampled values and moves on when a clip has run out. Triggers, bools and ended
 * clips all change state through Play, which poses the tree at once. Binding has to come before a
 * clip can be found, and is redone when the clip set's serial changes, since the targets are
 * indexed by that set's track slots.
 */
#include "engine/anim/animator.hpp"

#include <algorithm>

#include "engine/core/world.hpp"
#include "engine/log/log.hpp"
#include "engine/sequence/same_text.hpp"
#include "engine/ui/ui.hpp"

namespace engine {

namespace {

// Holds the first value before the first key and the last value after the last. Keys have to come
// in rising time, because the first key at or past t ends the segment used. With keys (0, 0) and
// (1, 120), t = 0.25 gives 0 + 120 * 0.25 / 1 = 30. Two keys at one time make a jump, and at
// exactly that time the earlier one's value holds.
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
    // Comes first because BoundClip below finds nothing until the tracks are bound.
    BindTracks();
    // Room for the longest state name at once: a pooled text's first Play in a busy frame then
    // writes its state in place instead of asking the heap.
    std::size_t longest = state.size();
    for (const auto& name : states)
        longest = std::max(longest, name.size());
    state.reserve(longest);
    // The clip a fresh copy is likeliest to play first, the first state's that has one, is
    // looked up now: a pooled text's first play in a busy frame then finds it at once.
    for (const auto& name : states) {
        if (BoundClip(name)) break;
    }
}

// Finds, on this copy of the tree, the object each track of every clip moves.
void Animator::BindTracks() {
    bound_ = true;
    boundSet_ = clips.serial();
    // Emptied before resizing so that no reference bound for a former set stays in a slot the new
    // set has given to another track.
    targets_.clear();
    targets_.resize(clips.trackCount());
    for (const auto& [name, clip] : clips.clips()) {
        for (const auto& track : clip.tracks) {
            auto* target = track.path.empty() ? &gameObject() : gameObject().FindChild(track.path);
            if (!target || !track.property) {
                Log::Line("Animator on " + gameObject().name() + ": clip " + name +
                          " has a track it can't play");
                // The slot keeps its empty reference, and Apply passes over the track.
                continue;
            }
            auto& bound = targets_[track.slot];
            bound.object = target->ref();
            // Looked up now, while the scene loads, rather than in the frame of the first play.
            if (*track.property == AnimationClips::Property::Alpha) FindFaded(bound, *target);
        }
    }
}

// Writes through a const Target: the fields are mutable so that Apply, itself const, can refresh
// them in mid-play.
void Animator::FindFaded(const Target& bound, const GameObject& target) {
    bound.image = target.GetComponent<Image>();
    bound.text = target.GetComponent<Text>();
    bound.componentCount = target.components().size();
    bound.faded = true;
}

const AnimationClips::Clip* Animator::BoundClip(std::string_view name) const {
    if (!bound_) return nullptr;
    // The serial is compared before the entry is read, because lastClip_ points into the set it
    // came from, and that set may have gone once another was put in.
    if (lastClip_ && lastClipSet_ == clips.serial() && SameName(lastClip_->first, name))
        return &lastClip_->second;
    const auto* found = clips.FindEntry(name);
    if (!found) return nullptr;
    lastClip_ = found;
    lastClipSet_ = clips.serial();
    return &found->second;
}

void Animator::Update() {
    // Stands before the playing check so that a trigger can also start an animator that stands
    // still.
    if (!triggers.empty()) TakeTrigger();
    if (!playing) return;
    KeepTracksBound();
    const auto* clip = BoundClip(state);
    if (!clip) return;
    const auto& time = Time::Now();
    // A frame of 0.07 s adds 0.2 to a clip that lasts 0.35 s.
    normalizedTime += (unscaledTime ? time.unscaledDeltaTime() : time.deltaTime()) / clip->duration;
    // A loop carries its overshoot into the next round, 1.25 becoming 0.25, while a one-shot clip
    // stops at exactly 1.
    if (normalizedTime >= 1)
        normalizedTime = clip->loop ? normalizedTime - std::floor(normalizedTime) : 1;
    Apply(*clip, normalizedTime);
    // Follows Apply so that the end pose is written before another state takes over. Without a
    // matching transition playing stays true, and each later frame writes the last pose and
    // searches again.
    if (!clip->loop && normalizedTime >= 1) MoveOnAtEnd();
}

namespace {

bool FromHere(const nlohmann::json& transition, const std::string& state) {
    return !transition.contains("from") || transition.value("from", "") == state;
}

}  // namespace

// Goes by the order of the transitions, not the order in which the triggers were set, and takes at
// most one trigger per call.
void Animator::TakeTrigger() {
    if (!transitions.is_array()) return;
    for (const auto& t : transitions) {
        if (!t.is_object() || !t.contains("trigger") || !FromHere(t, state)) continue;
        const auto set = std::find(triggers.begin(), triggers.end(), t.value("trigger", ""));
        if (set == triggers.end()) continue;
        triggers.erase(set);
        Play(t.value("state", ""), 0, 0);
        return;
    }
}

// "from" is needed here, unlike for triggers and bools: left out, it reads as "" and matches no
// named state.
void Animator::MoveOnAtEnd() {
    if (!transitions.is_array()) return;
    for (const auto& t : transitions) {
        if (t.is_object() && t.value("atEnd", false) && t.value("from", "") == state) {
            Play(t.value("state", ""), 0, 0);
            return;
        }
    }
}

void Animator::Apply(const AnimationClips::Clip& clip, float t) const {
    using Property = AnimationClips::Property;
    for (const auto& track : clip.tracks) {
        if (!track.property) continue;  // bound to nothing: the binding said so
        const auto property = *track.property;
        // A track that moves the animator's own object needs no bound reference: the object
        // lives as long as its animator.
        const bool own = track.path.empty() && property != Property::Alpha;
        // Alpha on the animator's own object still goes through its slot, where the picture and
        // label are kept.
        const auto* bound = own ? nullptr : &targets_[track.slot];
        auto* target = own ? &gameObject() : bound->object.get();
        if (!target) continue;
        const float v = Sample(track.keys, t);
        switch (property) {
            case Property::PositionX: {
                // Only x is driven; y and z are written back as they stand, so a "position.y"
                // track can run beside this one.
                const auto& p = target->localPosition();
                target->setLocalPosition({v, p.y, p.z});
                break;
            }
            case Property::PositionY: {
                const auto& p = target->localPosition();
                target->setLocalPosition({p.x, v, p.z});
                break;
            }
            case Property::Scale:
                target->setLocalScale({v, v, target->localScale().z});
                break;
            case Property::ScaleX: {
                const auto& s = target->localScale();
                target->setLocalScale({v, s.y, s.z});
                break;
            }
            case Property::ScaleY: {
                const auto& s = target->localScale();
                target->setLocalScale({s.x, v, s.z});
                break;
            }
            case Property::Alpha:
                if (!bound->faded || bound->componentCount != target->components().size() ||
                    (bound->image && bound->image->destroyed()) ||
                    (bound->text && bound->text->destroyed()))
                    FindFaded(*bound, *target);
                if (bound->image) bound->image->color.a = v;
                if (bound->text) bound->text->color.a = v;
                break;
        }
    }
}

// With no states listed any name is accepted; otherwise an unknown one leaves the current state as
// it was. Playing the current state again starts it over from `time`, and the layer has no effect.
void Animator::Play(std::string_view stateName, int /*layer*/, float time) {
    if (!states.empty() && !HasState(stateName)) {
        Log::Line("Animator on " + gameObject().name() + " has no state " + std::string(stateName));
        return;
    }
    if (!SameName(state, stateName)) state = stateName;
    normalizedTime = time;
    playing = true;
    KeepTracksBound();
    // Poses the tree within this call rather than at the next Update. Before Awake no clip is
    // found, so only the state and time are kept for later frames.
    if (const auto* clip = BoundClip(state)) Apply(*clip, normalizedTime);
}

// Transitions are searched only during this call: a bool set while "from" doesn't match is not
// tried again later, as a trigger would be. Setting the same value twice searches twice, so a
// transition without "from" restarts its state.
void Animator::SetBool(const std::string& name, bool value) {
    parameters[name] = value;
    if (!transitions.is_array()) return;
    for (const auto& t : transitions) {
        // Scene data is checked when it loads; a transition set later that is no object is
        // no transition.
        if (!t.is_object()) continue;
        if (t.value("parameter", "") == name && t.value("value", false) == value &&
            FromHere(t, state)) {
            Play(t.value("state", ""), 0, 0);
            return;
        }
    }
}

bool Animator::GetBool(const std::string& name) const {
    auto it = parameters.find(name);
    return it != parameters.end() && it->second;
}

// A trigger is listed once however often it is set. The call may take an older waiting trigger
// instead, if that one's transition stands earlier.
void Animator::SetTrigger(const std::string& name) {
    if (std::find(triggers.begin(), triggers.end(), name) == triggers.end())
        triggers.push_back(name);
    TakeTrigger();
}

void Animator::ResetTrigger(const std::string& name) {
    std::erase(triggers, name);
}

bool Animator::HasState(std::string_view stateName) const {
    return std::any_of(states.begin(), states.end(),
                       [stateName](const std::string& s) { return SameName(s, stateName); });
}

// A state without a clip counts as at rest even while playing is true, as there is nothing to
// advance.
bool Animator::AtRest() const {
    if (!playing) return true;
    const auto* clip = BoundClip(state);
    return !clip || (!clip->loop && normalizedTime >= 1);
}

// Called during a burst, it moves the start to now, so the burst begins again.
void ParticleSystem::Play() {
    playing = true;
    startedAt = static_cast<float>(gameObject().world().time().time());
}

}  // namespace engine
