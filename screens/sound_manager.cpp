/*
 * Finds one manager for the whole run and plays, fades or mutes the audio sources it refers to.
 * The static calls first check the shared soundOn switch, then go through Instance and SourceFor,
 * so a missing manager, an unknown name or an unset source ends in silence and not in an error.
 * Start loads the switch from the preferences, and ToggleSound changes it and writes it back. A
 * listener added in Awake starts or fades sounds according to the build index of the scene just
 * loaded.
 */
#include "screens/sound_manager.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

#include "engine/core/world.hpp"
#include "engine/data/registry.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/scene/scene_manager.hpp"

namespace game {

int SoundManager::musicOn = 1;
int SoundManager::soundOn = 1;
bool SoundManager::forceTurnOff = false;
engine::Ref<SoundManager> SoundManager::instance;

namespace {
constexpr float kMusicFadeStep = 0.03f;
}

// When the cached reference yields nothing, the world is searched again and the result cached. The
// result is null when there is no world or no manager in it, so callers must check it.
SoundManager* SoundManager::Instance() {
    if (auto* cached = instance.get()) return cached;
    auto* world = engine::World::currentOrNull();
    if (!world) return nullptr;
    instance = world->FindComponent<SoundManager>();
    return instance.get();
}

engine::AudioSource* SoundManager::SourceFor(std::string_view name) const {
    // One table for every manager, made once: each comparison starts with the lengths, and a pop
    // asks for its sound every time.
    using Slot = engine::Ref<engine::AudioSource> SoundManager::*;
    // The sounds of a pop come first.
    static constexpr std::pair<std::string_view, Slot> table[] = {
        {"BaloonPop", &SoundManager::baloonPop},     {"ToyPop", &SoundManager::toyPop},
        {"BombSound", &SoundManager::bombSound},     {"PlusSec", &SoundManager::plusSec},
        {"MinusSec", &SoundManager::minusSec},       {"ButtonClick", &SoundManager::buttonClick},
        {"PopupArrive", &SoundManager::popupArrive}, {"Music", &SoundManager::menuMusic},
        {"MusicAbout", &SoundManager::menuAbout}};
    // The table holds member pointers, so the same entries serve whichever manager is asked;
    // `this->*slot` picks that manager's own reference.
    for (const auto& [key, slot] : table) {
        if (name == key) return (this->*slot).get();
    }
    return nullptr;
}

void SoundManager::PlaySound(std::string_view name) {
    if (soundOn != 1) return;
    auto* manager = Instance();
    auto* source = manager ? manager->SourceFor(name) : nullptr;
    if (source) source->Play();
}

// While sound is off the answer is false even if a muted source is still running, so false does
// not prove that nothing plays.
bool SoundManager::IsSoundPlaying(std::string_view name) {
    if (soundOn != 1) return false;
    auto* manager = Instance();
    auto* source = manager ? manager->SourceFor(name) : nullptr;
    return source && source->isPlaying();
}

void SoundManager::StopSound(std::string_view name) {
    // Only the menu music can be stopped by name; any other name is ignored, and so is a request
    // made while sound is off.
    if (name != "Music" || soundOn != 1) return;
    auto* manager = Instance();
    if (!manager) return;
    manager->StartCoroutine(manager->FadeOut(manager->menuMusic, kMusicFadeStep));
}

void SoundManager::ToggleSound() {
    auto* manager = Instance();
    if (!manager) return;
    auto* prefs = manager->gameObject().world().prefs();
    if (soundOn == 0) {
        // The switch must change before PlaySound is called, because PlaySound returns at once
        // unless soundOn is 1.
        soundOn = 1;
        if (prefs) prefs->SetInt("SoundOn", 1);
        manager->MuteAll(false);
        PlaySound("Music");
    } else if (soundOn == 1) {
        soundOn = 0;
        if (prefs) prefs->SetInt("SoundOn", 0);
        // Turning sound off mutes the sources without stopping them.
        manager->MuteAll(true);
    }
}

void SoundManager::MuteAll(bool mute) {
    // Looks only at direct children; a source on a deeper object or on the manager's own object
    // keeps its mute state.
    for (auto* child = gameObject().firstChild(); child; child = child->nextSibling()) {
        if (auto* source = child->GetComponent<engine::AudioSource>()) source->SetMute(mute);
    }
}

engine::Sequence SoundManager::FadeOut(engine::Ref<engine::AudioSource> sound, float time) {
    for (;;) {
        auto* source = sound.get();
        if (!source) co_return;
        if (source->volume == 0) {
            source->Stop();
            // The volume goes back up after the stop, so the next Play of this source is not
            // silent.
            source->SetVolume(1.0f);
            co_return;
        }
        // The clamp makes the volume land on exactly 0, which the test above needs. From 1.0 in
        // steps of 0.03, 33 frames leave about 0.01; the next step would give about -0.02 and miss
        // 0.
        source->SetVolume(std::max(0.0f, source->volume - time));
        co_await engine::WaitForNextFrame();
    }
}

void SoundManager::Awake() {
    gameObject().world().scenes().AddLoadedListener(
        *this, [this](const std::string&, int index) { OnSceneLoaded(index); });
}

void SoundManager::Start() {
    auto& world = gameObject().world();
    world.DontDestroyOnLoad(&gameObject());
    if (auto* prefs = world.prefs()) {
        // The presence of "SoundOn" alone decides whether both settings are read or both are
        // written as 1. With "SoundOn" stored but "MusicOn" absent, musicOn becomes 0.
        if (prefs->HasKey("SoundOn")) {
            musicOn = prefs->GetInt("MusicOn", 0);
            soundOn = prefs->GetInt("SoundOn", 0);
        } else {
            prefs->SetInt("SoundOn", 1);
            prefs->SetInt("MusicOn", 1);
            musicOn = 1;
            soundOn = 1;
        }
    }
    world.screen().sleepTimeout = engine::Screen::kNeverSleep;
}

void SoundManager::OnSceneLoaded(int buildIndex) {
    switch (buildIndex) {
        case 2:
            // The check keeps music that is already running from being started again when this
            // scene loads.
            if (!IsSoundPlaying("Music")) PlaySound("Music");
            break;
        case 3:
            StopSound("Music");
            break;
        case 4:
            if (!IsSoundPlaying("Music")) PlaySound("BombSound");
            break;
        default:
            break;
    }
}

void RegisterSoundManager(engine::Registry& r) {
    engine::TypeBuilder<SoundManager>(r, "SoundManager")
        .Field("buttonClick", &SoundManager::buttonClick)
        .Field("popupArrive", &SoundManager::popupArrive)
        .Field("bombSound", &SoundManager::bombSound)
        .Field("minusSec", &SoundManager::minusSec)
        .Field("plusSec", &SoundManager::plusSec)
        .Field("baloonPop", &SoundManager::baloonPop)
        .Field("toyPop", &SoundManager::toyPop)
        .Field("menuMusic", &SoundManager::menuMusic)
        .Field("menuAbout", &SoundManager::menuAbout)
        .Field("musicObjectsHolder", &SoundManager::musicObjectsHolder)
        .Field("fxObjectsHolder", &SoundManager::fxObjectsHolder)
        .Field("musicOffImageHolder", &SoundManager::musicOffImageHolder)
        .Field("musicOffSprite", &SoundManager::musicOffSprite)
        .Field("musicOnImageHolder", &SoundManager::musicOnImageHolder)
        .Field("musicOnSprite", &SoundManager::musicOnSprite)
        .Static("musicOn", &SoundManager::musicOn)
        .Static("soundOn", &SoundManager::soundOn)
        .Static("forceTurnOff", &SoundManager::forceTurnOff)
        .Static("instance", &SoundManager::instance)
        // Scripts hand their names over as strings.
        .StaticOp(
            "PlaySound", +[](const std::string& name) { SoundManager::PlaySound(name); })
        .StaticOp(
            "IsSoundPlaying",
            +[](const std::string& name) { return SoundManager::IsSoundPlaying(name); })
        .StaticOp(
            "StopSound", +[](const std::string& name) { SoundManager::StopSound(name); })
        .StaticOp("ToggleSound", &SoundManager::ToggleSound);
}

}  // namespace game
