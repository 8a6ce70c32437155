// The sound manager: sounds by name, the one switch and its stored value, the music fade.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string_view>

#include "engine/audio/audio.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/scene/scene_manager.hpp"
#include "screens/sound_manager.hpp"
#include "testing/game_world.hpp"
#include "testing/heard_sounds.hpp"

namespace {

using game::SoundManager;

using testing_support::HeardSounds;

struct Sounds : ::testing::Test {
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("pufterin-sound-" + std::to_string(getpid()));
    std::unique_ptr<engine::PrefStore> prefs;
    HeardSounds heard;

    void SetUp() override {
        std::filesystem::remove_all(folder);
        prefs = std::make_unique<engine::PrefStore>(folder / "prefs.db");
        SoundManager::soundOn = 1;
    }
    void TearDown() override {
        prefs.reset();
        std::filesystem::remove_all(folder);
    }
    // A start of the app in the main menu with this store.
    std::unique_ptr<testing_support::GameWorld> Start() {
        auto game =
            std::make_unique<testing_support::GameWorld>("MainScene", 1, [&](engine::World& w) {
                w.setPrefs(prefs.get());
                w.setAudio(&heard);
            });
        game->Frames(1);
        return game;
    }
    engine::AudioSource& Music() { return *SoundManager::Instance()->menuMusic.get(); }
};

TEST_F(Sounds, AFirstRunStoresTheSwitchOnAndTheMenuMusicPlays) {
    auto game = Start();
    EXPECT_EQ(prefs->GetInt("SoundOn", -1), 1);
    EXPECT_EQ(prefs->GetInt("MusicOn", -1), 1);
    EXPECT_EQ(heard.played, std::vector<std::string>{"Music"});
    EXPECT_EQ(game->world().screen().sleepTimeout, engine::Screen::kNeverSleep);
    SoundManager::PlaySound("Music");  // playing: it starts again from the beginning
    SoundManager::PlaySound("music");  // names are exact
    SoundManager::PlaySound("Whistle");
    EXPECT_EQ(heard.played, (std::vector<std::string>{"Music", "Music"}));
}

TEST_F(Sounds, ANameIsExactlyTheTextOfTheViewItComesIn) {
    auto game = Start();
    heard.played.clear();
    // Views into a longer text: only the viewed letters count, not what follows them.
    const std::string_view text = "ToyPopBaloonPopMusicAbout";
    struct Case {
        std::string_view name;
        std::vector<std::string> played;
    };
    for (const auto& c :
         {Case{text.substr(0, 6), {"ToyPop"}}, Case{text.substr(6, 9), {"BaloonPop"}},
          Case{text.substr(6, 8), {}}, Case{text.substr(15, 5), {"Music"}},
          Case{text.substr(15), {"MusicAbout"}}, Case{text.substr(0, 0), {}}}) {
        heard.played.clear();
        SoundManager::PlaySound(c.name);
        EXPECT_EQ(heard.played, c.played) << c.name;
    }
}

TEST_F(Sounds, SwitchingOffSilencesEveryNameUntilSwitchedOnAgainEvenAfterARestart) {
    {
        auto game = Start();
        SoundManager::ToggleSound();
        for (const auto* child = SoundManager::Instance()->gameObject().firstChild(); child;
             child = child->nextSibling()) {
            EXPECT_TRUE(child->GetComponent<engine::AudioSource>()->mute) << child->name();
        }
        heard.played.clear();
        SoundManager::PlaySound("BaloonPop");
        EXPECT_FALSE(SoundManager::IsSoundPlaying("Music")) << "off answers false for every name";
        EXPECT_TRUE(heard.played.empty());
        game->world().RunFrame(1.0 / 60);
    }
    SoundManager::soundOn = 1;  // a new run of the app starts with the switch on
    heard.played.clear();
    auto game = Start();
    EXPECT_EQ(SoundManager::soundOn, 0) << "read back from the store";
    EXPECT_FALSE(Music().mute) << "the start mutes nothing";
    SoundManager::PlaySound("ToyPop");
    EXPECT_TRUE(heard.played.empty()) << "the menu's music stays silent too";
    heard.played.clear();
    SoundManager::ToggleSound();
    EXPECT_EQ(heard.played, std::vector<std::string>{"Music"}) << "switching on restarts the music";
    EXPECT_EQ(prefs->GetInt("SoundOn", -1), 1);
}

TEST_F(Sounds, LoadingTheLevelFadesTheMusicOutInAboutThirtyFiveFrames) {
    auto game = Start();
    ASSERT_TRUE(Music().isPlaying());
    game->world().scenes().LoadScene("Level");
    game->Frames(1);  // the load happens at the end of this frame and starts the fade
    int frames = 0;
    while (Music().isPlaying() && frames < 100) {
        game->Frames(1);
        ++frames;
    }
    // 35 steps of 0.03: the first at the load, 33 more down to 0, and the one that stops it.
    EXPECT_EQ(frames, 34);
    EXPECT_EQ(Music().volume, 1.0f) << "stopped, and back at full volume for next time";
    game->world().scenes().LoadScene("MainScene");
    game->Frames(1);
    EXPECT_TRUE(Music().isPlaying()) << "the main menu starts it again";
}

}  // namespace
