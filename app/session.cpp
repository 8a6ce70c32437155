/*
 * Joins the options, the platform and the engine's world into one playable session. The
 * constructor prepares the world, Start opens the store and loads the first scene, and Advance
 * queues a frame's input before it runs that frame. A quit by the game is noticed after the frame,
 * one by the player at once; both set over_, which stops later frames.
 */
#include "app/session.hpp"

#include "app/game_types.hpp"
#include "crosspromo/cross_promotion.hpp"
#include "engine/log/log.hpp"
#include "engine/net/http.hpp"
#include "engine/scene/scene_manager.hpp"

namespace app {

// The device is made in the body because its clock reads world_, which is declared last and exists
// only once the initialiser list is done. The platform argument has been moved from, so everything
// here reads platform_. Without an opener the device gets null, not a StoreLinkOpener that would
// drop each link.
GameSession::GameSession(const Options& options, Platform platform)
    : options_(options), platform_(std::move(platform)), links_(platform_.urlOpener) {
    // The wall clock set by --now runs on with the game's unscaled time.
    device_.emplace(
        options_, [this] { return world_.time().unscaledTime(); },
        platform_.urlOpener ? &links_ : nullptr, platform_.culture);
    RegisterGameTypes();
    world_.random().Seed(options_.seed);
    // The cross-promotion's feed and probe, when the command line names them; the network moves
    // on as each frame begins.
    game::CrossPromotion::settings = {options_.feedUrl, options_.probeUrl};
    engine::Http::PollEachFrame(world_);
    world_.screen() = platform_.screen;
    if (platform_.log) {
        world_.log().enabled = true;
        world_.log().sink = platform_.log;
    }
    world_.setAudio(platform_.audio);
}

GameSession::~GameSession() = default;

void GameSession::Start() {
    // Problems with the store's file go to the debug log; the game then runs on a store in memory.
    prefs_ = std::make_unique<engine::PrefStore>(
        platform_.prefsFile, [](const std::string& text) { engine::Log::Line(text); });
    // The store is already open here, so the listener hears the writes made from now on.
    if (platform_.prefChanged) prefs_->SetOnChange(platform_.prefChanged);
    world_.setPrefs(prefs_.get());

    auto& scenes = world_.scenes();
    // Set before StartApp, so that the first scene is reported too.
    scenes.onLoaded = platform_.sceneLoaded;
    scenes.LoadBuildList(options_.dataDir / "scene-data" / "build.json");
    int index = 0;
    if (options_.scene) {
        index = scenes.IndexOf(*options_.scene);
        if (index < 0) throw RunError("--scene: no scene named '" + *options_.scene + "'");
    }
    scenes.StartApp(index);
}

void GameSession::Advance(std::span<const InputEvent> input, double dt) {
    if (over_) return;
    auto& keys = world_.input();
    // The release owed from the last frame goes in ahead of the new input. With Back in frame 5
    // and again in frame 6, frame 6 gets up then down, and frame 7 gets the second up.
    if (backUpNext_) {
        keys.QueueBackUp();
        backUpNext_ = false;
    }
    for (const auto& e : input) {
        switch (e.kind) {
            case InputEvent::Kind::TouchDown:
                keys.QueueTouchDown(e.index, e.position);
                break;
            case InputEvent::Kind::TouchMove:
                keys.QueueTouchMove(e.index, e.position);
                break;
            case InputEvent::Kind::TouchUp:
                keys.QueueTouchUp(e.index);
                break;
            case InputEvent::Kind::Back:
                keys.QueueBackDown();
                backUpNext_ = true;
                break;
            case InputEvent::Kind::BackDown:
                keys.QueueBackDown();
                break;
            case InputEvent::Kind::BackUp:
                keys.QueueBackUp();
                break;
            case InputEvent::Kind::Pause:
                world_.QueueAppPause(true);
                break;
            case InputEvent::Kind::Resume:
                world_.QueueAppPause(false);
                break;
        }
    }
    // frameNumber adds one while this is set, because the world's count covers finished frames:
    // during the first frame it gives 0 + 1 = 1, and after it 1 + 0 = 1.
    inFrame_ = true;
    world_.RunFrame(dt);
    inFrame_ = false;
    if (world_.quitRequested()) over_ = true;
}

void GameSession::Quit() {
    // A second call, or one after the game has quit by itself, makes no further request.
    if (over_) return;
    over_ = true;
    world_.RequestQuit();
}

std::int64_t GameSession::frameNumber() const {
    return world_.time().frameCount() + (inFrame_ ? 1 : 0);
}

}  // namespace app
