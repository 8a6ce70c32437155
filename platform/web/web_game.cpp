// Pufterin in the browser: the game on a WebGL canvas, fingers and the mouse as touches, Web Audio
// through SDL2_mixer, saves in IndexedDB. The page (platform/web/page) letterboxes the canvas,
// mounts the saves before main() and turns the page's own events (hidden, shown, the back gesture)
// into calls of the exported functions below.
#include <SDL.h>
#include <SDL_image.h>
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "app/device.hpp"
#include "app/launch.hpp"
#include "app/options.hpp"
#include "app/run_errors.hpp"
#include "app/session.hpp"
#include "engine/core/world.hpp"
#include "engine/system/url_opener.hpp"
#include "platform/media/keys.hpp"
#include "platform/media/mixer_audio.hpp"
#include "platform/media/scene_renderer.hpp"
#include "platform/media/touch_router.hpp"
#include "platform/script/player.hpp"
#include "platform/script/trace.hpp"

// clang-format off
// Links go to the store: market:// stays as it is on Android (the Play app takes it), anywhere else
// a market:// link becomes the store's web page. They open in a new tab, never replacing the game.
EM_JS(void, pufterin_open_url, (const char* address), {
    let url = UTF8ToString(address);
    const android = /Android/i.test(navigator.userAgent);
    const market = /^market:[/][/]details[?]/i;
    if (!android && market.test(url)) url = url.replace(market, "https://play.google.com/store/apps/details?");
    if (globalThis.pufterinPage) globalThis.pufterinPage.openUrl(url);
});

// The game's wish to keep the screen on (the page holds a Wake Lock while it lasts).
EM_JS(void, pufterin_keep_screen_on, (int on), {
    if (globalThis.pufterinPage) globalThis.pufterinPage.keepScreenOn(!!on);
});

// Hands the saves to the browser's storage (IndexedDB), after a frame that committed writes.
EM_JS(void, pufterin_persist_saves, (), {
    if (globalThis.pufterinPage) globalThis.pufterinPage.persistSaves();
});

// The game quit: the page says goodbye and goes back in the history, as leaving an app does.
EM_JS(void, pufterin_page_quit, (), {
    if (globalThis.pufterinPage) globalThis.pufterinPage.quit();
});

EM_JS(void, pufterin_first_frame, (), {
    if (globalThis.pufterinPage) globalThis.pufterinPage.firstFrame();
});
// clang-format on

namespace {

using app::DeviceError;
using app::InputEvent;

// A frame's real step never goes past a third of a second, so a stall or a return from the
// background never makes the game jump.
constexpr double kMaxStep = 1.0 / 3.0;
// Where the page mounts IndexedDB.
constexpr const char* kSaves = "/saves/prefs.sqlite";

void Warn(const std::string& text) {
    std::cerr << "pufterin: " << text << '\n';
}

class PageUrlOpener final : public engine::UrlOpener {
  public:
    void Open(const std::string& url) override { pufterin_open_url(url.c_str()); }
    // A page opens web addresses; a store page goes to the store's web page instead.
    bool HandlesScheme(std::string_view scheme) const override {
        return scheme == "http" || scheme == "https";
    }
};

struct WindowDeleter {
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};
struct RendererDeleter {
    void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
};

// The page's launch options: the query string's seed, scene and feed addresses, which the page
// passes as the program's arguments (and, for its tests, --steps hand).
struct PageOptions {
    app::Options options;
    bool stepsByHand = false;
};

PageOptions ReadOptions(int argc, char** argv) {
    PageOptions page;
    auto& options = page.options;
    options.dataDir = "/game";
    options.prefs = kSaves;
    options.seedFromClock = true;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i], value = argv[i + 1];
        if (name == "--seed") {
            options.seed = static_cast<std::uint32_t>(std::stoul(value));
            options.seedFromClock = false;
        }
        if (name == "--scene") options.scene = value;
        if (name == "--feed-url") options.feedUrl = value;
        if (name == "--probe-url") options.probeUrl = value;
        if (name == "--steps") page.stepsByHand = value == "hand";
    }
    if (options.seedFromClock) options.seed = app::ClockSeed();
    return page;
}

// The game on the page's canvas: SDL's renderer draws the session's world, fingers and the mouse
// are its touches, SDL2_mixer plays its sounds.
class WebGame {
  public:
    explicit WebGame(const app::Options& options) {
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
            throw DeviceError(std::string("can't start SDL: ") + SDL_GetError());
        IMG_Init(IMG_INIT_PNG);
        // Resizable: the canvas follows the size the page gives it, in device pixels.
        window_.reset(SDL_CreateWindow("Pufterin", 0, 0, 540, 960,
                                       SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
        if (!window_) throw DeviceError(std::string("can't open the canvas: ") + SDL_GetError());
        renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_ACCELERATED));
        if (!renderer_)
            throw DeviceError(std::string("can't draw on the canvas: ") + SDL_GetError());
        SDL_SetRenderDrawBlendMode(renderer_.get(), SDL_BLENDMODE_BLEND);

        audio_ = std::make_unique<media::MixerAudio>(options.dataDir / "assets" / "sounds", Warn);
        scene_ = std::make_unique<media::SceneRenderer>(renderer_.get(), options.dataDir);

        app::Platform platform;
        platform.audio = audio_.get();
        platform.urlOpener = &opener_;
        platform.culture = app::MachineCulture();
        platform.prefsFile = *options.prefs;
        platform.log = [](const std::string& text) { std::cerr << text << '\n'; };
        platform.prefChanged = [this](const std::string&, const auto&) { savesChanged_ = true; };
        platform.sceneLoaded = [this](const std::string&, int) { CheckAssets(); };
        session_.emplace(options, std::move(platform));
        Layout(true);
        session_->Start();
        CheckAssets();
        world().onRender = [this] { scene_->Draw(world()); };
    }

    engine::World& world() { return session_->world(); }
    app::GameSession& session() { return *session_; }

    // One frame of `dt` seconds of real time (clamped), with the page's input and `scripted`,
    // drawn and presented.
    void Frame(double dt, std::span<const InputEvent> scripted = {}) {
        if (session_->over()) return;
        Layout(false);
        router_.StartFrame();
        TakeEvents();
        for (const Outside event : outside_) {
            if (event == Outside::Back) {
                router_.Back();
            } else {
                router_.Pause(event == Outside::Pause);
            }
        }
        outside_.clear();
        input_.assign(router_.events().begin(), router_.events().end());
        input_.insert(input_.end(), scripted.begin(), scripted.end());
        input_.insert(input_.end(), carried_.begin(), carried_.end());
        carried_.clear();
        session_->Advance(input_, std::clamp(dt, 0.0, kMaxStep));
        SDL_RenderPresent(renderer_.get());
        if (++frames_ == 1) pufterin_first_frame();
        FollowScreen();
        // The store commits at the end of the frame that wrote; the browser gets it now.
        if (savesChanged_) {
            savesChanged_ = false;
            pufterin_persist_saves();
        }
        if (session_->over()) pufterin_page_quit();
    }

    // Input for the next frame that a played script left (its last taps' releases).
    void Carry(std::span<const InputEvent> input) {
        carried_.insert(carried_.end(), input.begin(), input.end());
    }

    // The page's own events, for the next frame.
    void Back() { outside_.push_back(Outside::Back); }
    void Pause(bool paused) { outside_.push_back(paused ? Outside::Pause : Outside::Resume); }

  private:
    void CheckAssets() {
        scene_->CheckSprites();
        audio_->CheckClips(world());
    }

    // The canvas's pixels and the game's 9:16 picture inside them; the game's screen is that
    // picture. The page already gives the canvas a 9:16 shape, so the letterbox is the page's.
    void Layout(bool force) {
        SDL_GetRendererOutputSize(renderer_.get(), &drawableWidth_, &drawableHeight_);
        const media::View fitted = media::FitView(drawableWidth_, drawableHeight_);
        if (!force && fitted == view_) return;
        view_ = fitted;
        scene_->SetView(view_, force);
        world().screen().width = view_.width;
        world().screen().height = view_.height;
    }

    // The stay-on wish; the page, not the game, sizes the canvas (a resolution request only
    // changes the picture's sharpness on a desktop).
    void FollowScreen() {
        const bool stayOn = world().screen().sleepTimeout == engine::Screen::kNeverSleep;
        if (stayOn == screenKeptOn_) return;
        screenKeptOn_ = stayOn;
        pufterin_keep_screen_on(stayOn ? 1 : 0);
    }

    // Every touch point is a finger of its own (the browser's touch identifier); the mouse is in
    // the canvas's points.
    void TakeEvents() {
        media::PointerFrame frame{0, 0, drawableWidth_, drawableHeight_, view_};
        SDL_GetWindowSize(window_.get(), &frame.windowWidth, &frame.windowHeight);
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            media::RouteInput(e, frame, router_);
        }
    }

    std::unique_ptr<SDL_Window, WindowDeleter> window_;
    std::unique_ptr<SDL_Renderer, RendererDeleter> renderer_;
    std::unique_ptr<media::MixerAudio> audio_;
    std::unique_ptr<media::SceneRenderer> scene_;
    media::TouchRouter router_;
    enum class Outside { Back, Pause, Resume };
    std::vector<Outside> outside_;
    std::vector<InputEvent> input_;
    std::vector<InputEvent> carried_;
    media::View view_;
    int drawableWidth_ = 0, drawableHeight_ = 0;
    bool screenKeptOn_ = false;
    bool savesChanged_ = false;
    long frames_ = 0;
    PageUrlOpener opener_;
    // Last, so that it goes first: the scene's destroy hooks still reach the sound.
    std::optional<app::GameSession> session_;
};

WebGame* game = nullptr;
double lastFrameMs = 0;
// The page's tests step the game themselves, through scripts, instead of the browser's frames.
bool stepsByHand = false;
std::string reply;  // the last text handed to the page

// A frame of the real time since the last one (the first takes the nominal step).
void RealFrame() {
    const double now = emscripten_get_now();
    const double dt = lastFrameMs > 0 ? (now - lastFrameMs) / 1000.0 : 1.0 / 60.0;
    lastFrameMs = now;
    game->Frame(dt);
}

void OnAnimationFrame() {
    if (!stepsByHand) RealFrame();
}

}  // namespace

// What the page calls: its own events, and the tests' window into the game.
extern "C" {

EMSCRIPTEN_KEEPALIVE void pufterin_back() {
    if (game) game->Back();
}

EMSCRIPTEN_KEEPALIVE void pufterin_app_pause(int paused) {
    if (!game) return;
    game->Pause(paused != 0);
    // A hidden page gets no more animation frames: the game hears of it in a frame of its own.
    if (paused && !stepsByHand) RealFrame();
}

// The page's tests step the frames themselves (1) or leave them to the browser (0).
EMSCRIPTEN_KEEPALIVE void pufterin_step_by_hand(int byHand) {
    stepsByHand = byHand != 0;
    lastFrameMs = 0;
}

// Plays runner script lines on the game, as the headless runner would, with what the page's
// fingers, mouse and keys give each frame added; returns the trace. Frames run at the fixed step.
// A bad line ends the script and is the last trace line, as {"event":"error","message":...}.
EMSCRIPTEN_KEEPALIVE const char* pufterin_play(const char* lines) {
    std::ostringstream traced;
    if (game) {
        script::Trace trace(traced);
        trace.Follow(game->session());
        std::istringstream in(lines);
        try {
            script::Player player(in, game->session(), &trace, game->session().options().dt);
            while (const auto frame = player.Next())
                game->Frame(frame->dt, frame->input);
            game->Carry(player.leftover());
        } catch (const std::exception& e) {
            trace.Emit({{"event", "error"}, {"message", e.what()}});
        }
    }
    reply = traced.str();
    return reply.c_str();
}

}  // extern "C"

int main(int argc, char** argv) {
    const auto page = ReadOptions(argc, argv);
    stepsByHand = page.stepsByHand;
    return app::ReportingRunErrors([&] {
        static WebGame web(page.options);
        game = &web;
        emscripten_set_main_loop(OnAnimationFrame, 0, false);
        return 0;
    });
}
