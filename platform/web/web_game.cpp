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
#include <string>
#include <variant>
#include <vector>

#include "engine/core/world.hpp"
#include "engine/data/registry.hpp"
#include "engine/log/log.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/system/url_opener.hpp"
#include "engine/ui/button.hpp"
#include "platform/headless/boot.hpp"
#include "platform/headless/dump.hpp"
#include "platform/sdl/mixer_audio.hpp"
#include "platform/sdl/scene_renderer.hpp"
#include "platform/sdl/touch_router.hpp"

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

using headless::RunError;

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
};

struct WindowDeleter {
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};
struct RendererDeleter {
    void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
};

// The page's launch options: the query string's seed, scene and feed addresses, read by the page
// and passed as the program's arguments.
headless::Options ReadOptions(int argc, char** argv) {
    headless::Options options;
    options.dataDir = "/game";
    options.prefs = kSaves;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i], value = argv[i + 1];
        if (name == "--seed") options.seed = static_cast<std::uint32_t>(std::stoul(value));
        if (name == "--scene") options.scene = value;
        if (name == "--feed-url") options.feedUrl = value;
        if (name == "--probe-url") options.probeUrl = value;
        if (name == "--prefs") options.prefs = value;
    }
    return options;
}

class WebGame {
  public:
    explicit WebGame(const headless::Options& options) : options_(options) {
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
            throw RunError(std::string("can't start SDL: ") + SDL_GetError());
        IMG_Init(IMG_INIT_PNG);
        // Resizable: the canvas follows the size the page gives it, in device pixels.
        window_.reset(SDL_CreateWindow("Pufterin", 0, 0, 540, 960,
                                       SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
        if (!window_) throw RunError(std::string("can't open the canvas: ") + SDL_GetError());
        renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_ACCELERATED));
        if (!renderer_) throw RunError(std::string("can't draw on the canvas: ") + SDL_GetError());
        SDL_SetRenderDrawBlendMode(renderer_.get(), SDL_BLENDMODE_BLEND);

        audio_ = std::make_unique<sdl::MixerAudio>(options_.dataDir / "assets" / "sounds", Warn);
        scene_ = std::make_unique<sdl::SceneRenderer>(renderer_.get(), options_.dataDir);
        Layout(true);

        device_.emplace(
            options_, [this] { return world_.time().unscaledTime(); }, &opener_,
            headless::MachineCulture());
        headless::PrepareWorld(world_, options_);
        world_.log().enabled = true;
        world_.log().sink = [](const std::string& text) { std::cerr << text << '\n'; };
        world_.setAudio(audio_.get());
        prefs_ = headless::OpenPrefs(world_, *options_.prefs);
        prefs_->SetOnChange([this](const std::string&, const auto&) { savesChanged_ = true; });
        world_.scenes().onLoaded = [this](const std::string&, int) { CheckAssets(); };
        headless::LoadFirstScene(world_, options_);
        CheckAssets();
        world_.onRender = [this] { scene_->Draw(world_); };
    }

    engine::World& world() { return world_; }

    // One frame of `dt` seconds of real time (clamped), drawn and presented.
    void Frame(double dt) {
        if (closed_) return;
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
        auto& input = world_.input();
        bool back = false;
        for (const auto& e : router_.events()) {
            switch (e.kind) {
                case sdl::InputEvent::Kind::TouchDown:
                    input.QueueTouchDown(e.index, e.position);
                    break;
                case sdl::InputEvent::Kind::TouchMove:
                    input.QueueTouchMove(e.index, e.position);
                    break;
                case sdl::InputEvent::Kind::TouchUp:
                    input.QueueTouchUp(e.index);
                    break;
                case sdl::InputEvent::Kind::Back:
                    input.QueueBackDown();
                    back = true;
                    break;
                case sdl::InputEvent::Kind::Pause:
                    world_.QueueAppPause(true);
                    break;
                case sdl::InputEvent::Kind::Resume:
                    world_.QueueAppPause(false);
                    break;
            }
        }
        world_.RunFrame(std::clamp(dt, 0.0, kMaxStep));
        if (back) input.QueueBackUp();
        SDL_RenderPresent(renderer_.get());
        ++frames_;
        if (frames_ == 1) pufterin_first_frame();
        FollowScreen();
        // The store commits at the end of the frame that wrote; the browser gets it now.
        if (savesChanged_) {
            savesChanged_ = false;
            pufterin_persist_saves();
        }
        if (world_.quitRequested()) {
            closed_ = true;
            pufterin_page_quit();
        }
    }

    // The page's own events, for the next frame.
    void Back() { outside_.push_back(Outside::Back); }
    void Pause(bool paused) { outside_.push_back(paused ? Outside::Pause : Outside::Resume); }
    long frames() const { return frames_; }

    // Presses the UI button at a script PATH, as the runner's `click` does.
    bool Click(const std::string& path) {
        auto* object = headless::FindByPath(world_, path);
        auto* button = object ? object->GetComponent<engine::Button>() : nullptr;
        if (!button) return false;
        button->Press();
        return true;
    }

  private:
    void CheckAssets() {
        scene_->CheckSprites();
        audio_->CheckClips(world_);
    }

    // The canvas's pixels and the game's 9:16 picture inside them; the game's screen is that
    // picture. The page already gives the canvas a 9:16 shape, so the letterbox is the page's.
    void Layout(bool force) {
        SDL_GetRendererOutputSize(renderer_.get(), &drawableWidth_, &drawableHeight_);
        const sdl::View fitted = sdl::FitView(drawableWidth_, drawableHeight_);
        if (!force && fitted == view_) return;
        view_ = fitted;
        scene_->SetView(view_, force);
        world_.screen().width = view_.width;
        world_.screen().height = view_.height;
    }

    // The stay-on wish; the page, not the game, sizes the canvas (a resolution request only
    // changes the picture's sharpness on a desktop).
    void FollowScreen() {
        const bool stayOn = world_.screen().sleepTimeout == engine::Screen::kNeverSleep;
        if (stayOn == screenKeptOn_) return;
        screenKeptOn_ = stayOn;
        pufterin_keep_screen_on(stayOn ? 1 : 0);
    }

    engine::Vec2 FromFinger(float x, float y) const {
        return {x * static_cast<float>(drawableWidth_) - static_cast<float>(view_.x),
                y * static_cast<float>(drawableHeight_) - static_cast<float>(view_.y)};
    }

    engine::Vec2 FromMouse(int x, int y) const {
        int w = 0, h = 0;
        SDL_GetWindowSize(window_.get(), &w, &h);
        const float sx = w > 0 ? static_cast<float>(drawableWidth_) / static_cast<float>(w) : 1.0f;
        const float sy = h > 0 ? static_cast<float>(drawableHeight_) / static_cast<float>(h) : 1.0f;
        return {static_cast<float>(x) * sx - static_cast<float>(view_.x),
                static_cast<float>(y) * sy - static_cast<float>(view_.y)};
    }

    void TakeEvents() {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
                case SDL_KEYDOWN:
                    if (!e.key.repeat && e.key.keysym.sym == SDLK_ESCAPE) router_.Back();
                    break;
                case SDL_FINGERDOWN:
                    router_.FingerDown(e.tfinger.fingerId, FromFinger(e.tfinger.x, e.tfinger.y));
                    break;
                case SDL_FINGERMOTION:
                    router_.FingerMove(e.tfinger.fingerId, FromFinger(e.tfinger.x, e.tfinger.y));
                    break;
                case SDL_FINGERUP:
                    router_.FingerUp(e.tfinger.fingerId);
                    break;
                case SDL_MOUSEBUTTONDOWN:
                    if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                        router_.MouseDown(FromMouse(e.button.x, e.button.y));
                    break;
                case SDL_MOUSEBUTTONUP:
                    if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                        router_.MouseUp();
                    break;
                case SDL_MOUSEMOTION:
                    if (e.motion.which != SDL_TOUCH_MOUSEID)
                        router_.MouseMove(FromMouse(e.motion.x, e.motion.y));
                    break;
                default:
                    break;
            }
        }
    }

    headless::Options options_;
    std::unique_ptr<SDL_Window, WindowDeleter> window_;
    std::unique_ptr<SDL_Renderer, RendererDeleter> renderer_;
    std::unique_ptr<sdl::MixerAudio> audio_;
    std::unique_ptr<sdl::SceneRenderer> scene_;
    std::unique_ptr<engine::PrefStore> prefs_;
    sdl::TouchRouter router_;
    enum class Outside { Back, Pause, Resume };
    std::vector<Outside> outside_;
    sdl::View view_;
    int drawableWidth_ = 0, drawableHeight_ = 0;
    bool screenKeptOn_ = false;
    bool savesChanged_ = false;
    bool closed_ = false;
    long frames_ = 0;
    PageUrlOpener opener_;
    std::optional<headless::Device> device_;
    // Last, so that it goes first: the scene's destroy hooks still reach sound, store and device.
    engine::World world_;
};

WebGame* game = nullptr;
double lastFrameMs = 0;
// The page's tests step the game themselves, at the fixed step, instead of the browser's frames.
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

EMSCRIPTEN_KEEPALIVE void pufterin_step_by_hand(int byHand) {
    stepsByHand = byHand != 0;
}

// Runs `count` frames at the fixed step, with the input that has come in since the last frame.
EMSCRIPTEN_KEEPALIVE long pufterin_frames(int count) {
    for (int i = 0; i < count && game; ++i)
        game->Frame(1.0 / 60.0);
    return game ? game->frames() : 0;
}

// The dump of the headless runner, as one JSON text.
EMSCRIPTEN_KEEPALIVE const char* pufterin_dump() {
    reply = game ? headless::DumpWorld(game->world()).dump() : "null";
    return reply.c_str();
}

// The preference store as the runner's `prefs` shows it: key to value.
EMSCRIPTEN_KEEPALIVE const char* pufterin_prefs() {
    nlohmann::json values = nlohmann::json::object();
    if (auto* prefs = game ? game->world().prefs() : nullptr) {
        for (const auto& [key, value] : prefs->Values())
            std::visit([&, &k = key](const auto& v) { values[k] = v; }, value);
    }
    reply = values.dump();
    return reply.c_str();
}

// Sets a registered field of the component `type` on the object at PATH, as the runner's `set`
// does (tests stage a situation with it). False when any of them is missing or the value doesn't
// fit.
EMSCRIPTEN_KEEPALIVE int pufterin_set(const char* path, const char* type, const char* field,
                                      const char* json) {
    auto* object = game ? headless::FindByPath(game->world(), path) : nullptr;
    const auto* info = engine::Registry::Global().Find(type);
    const auto* slot = info ? info->field(field) : nullptr;
    if (!object || !slot) return 0;
    struct NoReferences final : engine::RefResolver {
        engine::GameObject* Resolve(const std::string&) const override { return nullptr; }
    };
    for (const auto& component : object->components()) {
        if (component->type() != info || component->destroyed()) continue;
        try {
            slot->load(*component, nlohmann::json::parse(json), NoReferences());
            return 1;
        } catch (const std::exception&) {
            return 0;
        }
    }
    return 0;
}

EMSCRIPTEN_KEEPALIVE int pufterin_click(const char* path) {
    return game && game->Click(path) ? 1 : 0;
}

}  // extern "C"

int main(int argc, char** argv) {
    const auto options = ReadOptions(argc, argv);
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--steps" && std::string(argv[i + 1]) == "hand")
            stepsByHand = true;
    }
    return headless::ReportingRunErrors([&] {
        static WebGame web(options);
        game = &web;
        emscripten_set_main_loop(OnAnimationFrame, 0, false);
        return 0;
    });
}
