#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/clips.hpp"
#include "engine/core/component.hpp"
#include "engine/ui/sprite.hpp"

namespace engine {

class Image;
class Text;

// An animation state machine played by state name. The states and their clips are scene data:
//
//   "states": ["Idle", "Pop"],
//   "clips": {"Pop": {"duration": 0.35, "loop": false,
//                     "tracks": [{"path": "Label", "property": "position.y",
//                                 "keys": [[0, 0], [1, 120]]}]}}
//
// A track's keys are [normalised time, value] pairs, interpolated linearly. Transitions start a
// state: "transitions": [
//   {"parameter": "IsOpen", "value": true, "state": "Open"},  // when the bool is set so
//   {"trigger": "hide", "from": "Idle", "state": "Hide"},     // takes the trigger when set
//   {"from": "Show", "atEnd": true, "state": "Idle"}]         // once "Show" has played out
// "from" (optional) limits a transition to that current state. A trigger stays set until a
// transition takes it, at once or in a later frame once the state machine is where it can.
// Properties:
// "position.x", "position.y", "scale" (uniform), "scale.x", "scale.y", "alpha" (of the target's
// image and label). `path` is a child path from the animator's object ("" for itself).
class Animator : public Component {
  public:
    // What every frame's step reads comes first, right after the component's own flags: most
    // animators stand idle, and their step then reads these two alone.
    std::vector<std::string> triggers;  // triggers set and not yet consumed
    bool playing = false;
    // Plays on real time: menus and popups move while the game stands still behind them.
    bool unscaledTime = false;
    float normalizedTime = 0;
    std::string state;  // the current state ("" before anything plays)

  private:
    // The clip last looked up, with the number of the set it came from (a set swapped in later
    // is never taken for it): every frame of a playing state asks for the same one.
    mutable const AnimationClips::ClipMap::value_type* lastClip_ = nullptr;
    mutable std::uint64_t lastClipSet_ = 0;
    bool bound_ = false;
    // The set the targets were bound for: a set put in later has its own tracks and slots.
    std::uint64_t boundSet_ = 0;

  public:
    AnimationClips clips;  // shared by every copy of this animator
    std::vector<std::string> states;
    std::map<std::string, bool> parameters;
    nlohmann::json transitions = nlohmann::json::array();

    void Awake() override;
    void Update() override;

    void Play(std::string_view stateName, int layer = 0, float time = 0.0f);
    void SetBool(const std::string& name, bool value);
    bool GetBool(const std::string& name) const;
    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    // Holds the current pose; a later Play starts again.
    void StopPlayback() { playing = false; }
    bool HasState(std::string_view stateName) const;
    // Whether the pose stands still: nothing plays, or the current state has played to its end (a
    // looping state never does).
    bool AtRest() const;

  private:
    // What one track of a clip moves on this animator's copy of the tree.
    struct Target {
        ObjectRef object;
        // What an alpha track fades: the target's first live picture and label, as a lookup would
        // answer now. They are looked up when the tracks are bound and again only once the target
        // has gained a component or lost one of these two (an object keeps every component it was
        // given, destroyed or not, until it goes itself: while it is there, so are they).
        mutable Image* image = nullptr;
        mutable Text* text = nullptr;
        mutable std::size_t componentCount = 0;
        mutable bool faded = false;  // the two have been looked up on this target
    };
    void BindTracks();
    // Binds the tracks again once a new set of clips has been put in: its tracks have their own
    // paths and slots.
    void KeepTracksBound() {
        if (bound_ && boundSet_ != clips.serial()) BindTracks();
    }
    // The target's picture and label for an alpha track, looked up again where they may have
    // changed.
    static void FindFaded(const Target& bound, const GameObject& target);
    // The clip of that name once the tracks are bound to this copy's objects, else null.
    const AnimationClips::Clip* BoundClip(std::string_view name) const;
    void Apply(const AnimationClips::Clip& clip, float t) const;
    // Starts the state of the first transition that can take a set trigger now, using the
    // trigger up.
    void TakeTrigger();
    // Moves on from a state that has played to its end, where a transition says so.
    void MoveOnAtEnd();

    std::vector<Target> targets_;  // by track slot; an empty ref for a track it can't play
};

// A burst of particles that plays and stops; the window draws it.
class ParticleSystem : public Component {
  public:
    bool playing = false;
    bool playOnAwake = false;
    Color color{1, 1, 1, 1};
    float duration = 0.6f;  // how long one burst lasts, seconds
    int count = 12;
    float speed = 600;     // layout units per second
    float startedAt = -1;  // game clock at the last Play
    // The look of one particle: its picture, its size at the start (layout units), and whether it
    // takes the system's colour (white scatters bright confetti colours) or keeps the picture's
    // own (a blast's fire puffs).
    Sprite sprite{"particle_pop"};
    float size = 130;
    bool tinted = true;

    void Awake() override {
        if (playOnAwake) Play();
    }
    void Play();
    void Stop() { playing = false; }
    bool isPlaying() const { return playing; }
};

}  // namespace engine
