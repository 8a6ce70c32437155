#pragma once

#include <string>
#include <string_view>

#include "engine/audio/audio.hpp"
#include "engine/core/component.hpp"
#include "engine/sequence/sequence.hpp"
#include "engine/ui/sprite.hpp"

namespace engine {
class Registry;
}

namespace game {

// Plays the game's sounds and menu music by name and keeps the one switch that turns all sound on
// or off, stored in the preferences. It lives on an object that survives scene loads; its children
// each carry one audio source.
class SoundManager : public engine::Component {
  public:
    engine::Ref<engine::AudioSource> buttonClick;
    engine::Ref<engine::AudioSource> popupArrive;
    engine::Ref<engine::AudioSource> bombSound;
    engine::Ref<engine::AudioSource> minusSec;
    engine::Ref<engine::AudioSource> plusSec;
    engine::Ref<engine::AudioSource> baloonPop;
    engine::Ref<engine::AudioSource> toyPop;
    engine::Ref<engine::AudioSource> menuMusic;
    engine::Ref<engine::AudioSource> menuAbout;
    engine::ObjectRef musicObjectsHolder;
    engine::ObjectRef fxObjectsHolder;
    engine::Sprite musicOffImageHolder;
    engine::Sprite musicOffSprite;
    engine::Sprite musicOnImageHolder;
    engine::Sprite musicOnSprite;

    static int musicOn;
    static int soundOn;
    static bool forceTurnOff;
    static engine::Ref<SoundManager> instance;

    // The manager of this run: the cached one, or the first active one found.
    static SoundManager* Instance();
    // Names are views: a pop names its sound with a literal, and no text is copied to look it up.
    static void PlaySound(std::string_view name);
    static bool IsSoundPlaying(std::string_view name);
    static void StopSound(std::string_view name);
    static void ToggleSound();

    // Lowers the volume by `time` each frame down to 0, then stops the sound at full volume again.
    engine::Sequence FadeOut(engine::Ref<engine::AudioSource> sound, float time);

    void Awake() override;
    void Start() override;

  private:
    engine::AudioSource* SourceFor(std::string_view name) const;
    void OnSceneLoaded(int buildIndex);
    void MuteAll(bool mute);
};

void RegisterSoundManager(engine::Registry& registry);

}  // namespace game
