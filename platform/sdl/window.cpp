#include "platform/sdl/window.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/world.hpp"
#include "engine/data/loader.hpp"
#include "engine/log/log.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/ui/button.hpp"
#include "platform/headless/boot.hpp"
#include "platform/headless/script.hpp"
#include "platform/sdl/mixer_audio.hpp"
#include "platform/sdl/recorder.hpp"
#include "platform/sdl/scene_renderer.hpp"
#include "platform/sdl/script_player.hpp"
#include "platform/sdl/touch_router.hpp"
#include "platform/sdl/url_opener.hpp"

namespace sdl {

using headless::RunError;

namespace {

// The window's size in points when the display has room: a phone's portrait screen at half size.
constexpr int kWindowWidth = 540;
constexpr int kWindowHeight = 960;
// Small enough for a corner of the desktop, big enough that a balloon is still a target.
constexpr int kMinWidth = 180;
constexpr int kMinHeight = 320;
// Room the desktop keeps for the title bar and panels.
constexpr int kDisplayMargin = 64;

// A frame's real step never goes past a third of a second, so a stall or a return from the
// background never makes the game jump.
constexpr std::int64_t kMaxStepNs = 333'333'333;
// The pace of the loop when presenting does not wait for the display.
constexpr std::int64_t kPaceNs = 16'666'667;

constexpr const char* kRunHeadless =
    "To play without a display, run the game headless from a script:\n"
    "  pufterin --headless --scene Level --script play.txt\n"
    "or take a picture of it: pufterin --screenshot level.png --scene Level --at 3";

void Warn(const std::string& text) {
    std::cerr << "pufterin: " << text << '\n';
}

void SetHints() {
    // A finger must never count twice: no mouse events made from touches, nor touches from the
    // mouse (the mouse is touch 0 by our own rule).
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_SetHint(SDL_HINT_APP_NAME, "Pufterin");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // The screen dims as the desktop's settings say, until the game asks it to stay on.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
}

// SDL and SDL_image for as long as the window lives.
class SdlLibrary {
  public:
    SdlLibrary() {
        SetHints();
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
            throw RunError(std::string("can't open a window: ") + SDL_GetError() + "\n" +
                           kRunHeadless);
        IMG_Init(IMG_INIT_PNG);
    }
    ~SdlLibrary() {
        IMG_Quit();
        SDL_Quit();
    }
    SdlLibrary(const SdlLibrary&) = delete;
    SdlLibrary& operator=(const SdlLibrary&) = delete;
};

struct WindowDeleter {
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};
struct RendererDeleter {
    void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
};

// Shrinks a window size in points, keeping its shape, until it fits the display the window is on
// with room for the desktop's title bar and panels.
void FitDisplay(int display, int& width, int& height) {
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(std::max(display, 0), &usable) != 0) return;
    const int roomWidth = std::max(kMinWidth, usable.w - kDisplayMargin);
    const int roomHeight = std::max(kMinHeight, usable.h - kDisplayMargin);
    const double fit = std::min(
        {1.0, static_cast<double>(roomWidth) / width, static_cast<double>(roomHeight) / height});
    width = std::max(kMinWidth, static_cast<int>(width * fit));
    height = std::max(kMinHeight, static_cast<int>(height * fit));
}

// The window's size in points: --screen when given (the player, or a picture, asks for exactly
// that size), otherwise 540 x 960, shrunk to fit the display.
void WindowSize(const headless::Options& options, int& width, int& height) {
    width = options.screenWidth.value_or(kWindowWidth);
    height = options.screenHeight.value_or(kWindowHeight);
    if (options.screenWidth || options.screenshot) return;
    FitDisplay(0, width, height);
}

}  // namespace

struct GameWindow::Impl {
    headless::Options options;
    SdlLibrary library;
    std::unique_ptr<SDL_Window, WindowDeleter> window;
    std::unique_ptr<SDL_Renderer, RendererDeleter> renderer;
    bool software = false;
    bool vsync = false;
    std::unique_ptr<MixerAudio> audio;
    std::unique_ptr<SceneRenderer> scene;
    std::unique_ptr<engine::PrefStore> prefs;
    std::unique_ptr<Recorder> recorder;
    TouchRouter router;
    View view;
    int drawableWidth = 0, drawableHeight = 0;
    int windowWidth = 0, windowHeight = 0;
    bool closed = false;
    bool closing = false;  // the player closed the window
    // Input a played script gives for the next frame.
    std::vector<InputEvent> queued;
    // The resolution requests and the stay-on wish of the game's screen already followed.
    int resolutionRequests = 0;
    bool screenKeptOn = false;
    SdlUrlOpener opener{Warn};
    // The wall clock, the culture and the link opener of the game.
    std::optional<headless::Device> device;
    // Last, so that it goes first: the scene's destroy hooks still reach sound, store and device.
    engine::World world;

    explicit Impl(const headless::Options& o) : options(o) {
        // Off screen and for pictures the software renderer draws, straight into the window's
        // pixels: the same picture on every machine, and no graphics driver to load.
        const std::string driver = SDL_GetCurrentVideoDriver();
        software = options.screenshot || driver == "offscreen" || driver == "dummy";
        if (software) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        int width = 0, height = 0;
        WindowSize(options, width, height);
        const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                             (options.screenshot ? SDL_WINDOW_HIDDEN : 0);
        window.reset(SDL_CreateWindow("Pufterin", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      width, height, flags));
        if (!window) throw RunError(std::string("can't open a window: ") + SDL_GetError());
        SDL_SetWindowMinimumSize(window.get(), kMinWidth, kMinHeight);
        OpenRenderer();

        audio = std::make_unique<MixerAudio>(options.dataDir / "assets" / "sounds", Warn);
        scene = std::make_unique<SceneRenderer>(renderer.get(), options.dataDir);
        Layout(true);

        // --now and --locale as for the headless runner; without them the machine's clock and
        // locale. The wall clock set by --now runs on with the game's real time.
        device.emplace(
            options, [this] { return world.time().unscaledTime(); }, &opener,
            headless::MachineCulture());
        headless::PrepareWorld(world, options);
        world.log().enabled = true;
        world.log().sink = [](const std::string& text) { std::cerr << text << '\n'; };
        world.setAudio(audio.get());
        prefs =
            headless::OpenPrefs(world, options.prefs.value_or(engine::PrefStore::DefaultPath()));
        world.scenes().onLoaded = [this](const std::string&, int) { CheckAssets(); };
        headless::LoadFirstScene(world, options);
        CheckAssets();
        if (options.record)
            recorder =
                std::make_unique<Recorder>(*options.record, options, world.screen(), prefs.get());
        world.onRender = [this] { scene->Draw(world); };
    }

    void OpenRenderer() {
        if (!software) {
            renderer.reset(SDL_CreateRenderer(
                window.get(), -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC));
        }
        if (!renderer) renderer.reset(SDL_CreateRenderer(window.get(), -1, SDL_RENDERER_SOFTWARE));
        if (!renderer) throw RunError(std::string("can't draw in the window: ") + SDL_GetError());
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(renderer.get(), &info);
        vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
        SDL_SetRenderDrawBlendMode(renderer.get(), SDL_BLENDMODE_BLEND);
    }

    void CheckAssets() {
        scene->CheckSprites();
        audio->CheckClips(world);
    }

    // The drawable area (pixels, sharp on high-DPI screens) and the game's picture inside it;
    // the game's screen is that picture. `force` sets the screen even when the picture is the
    // same (at the start, and after the game asked for a resolution of its own).
    void Layout(bool force) {
        SDL_GetRendererOutputSize(renderer.get(), &drawableWidth, &drawableHeight);
        SDL_GetWindowSize(window.get(), &windowWidth, &windowHeight);
        const View fitted = FitView(drawableWidth, drawableHeight);
        if (!force && fitted == view) return;
        view = fitted;
        // A picture's frames come all at once: its art is made for the new size straight away.
        scene->SetView(view, force || options.screenshot);
        auto& screen = world.screen();
        screen.width = view.width;
        screen.height = view.height;
        if (recorder) recorder->SetScreen(screen);
    }

    // What the game asked of the screen in the frame that just ran.
    void FollowScreen() {
        auto& screen = world.screen();
        const bool stayOn = screen.sleepTimeout == engine::Screen::kNeverSleep;
        if (stayOn != screenKeptOn) {
            if (stayOn) {
                SDL_DisableScreenSaver();
            } else {
                SDL_EnableScreenSaver();
            }
            screenKeptOn = stayOn;
        }
        if (screen.resolutionRequests == resolutionRequests) return;
        resolutionRequests = screen.resolutionRequests;
        // The asked-for pixels as a window within the display; the picture keeps its 9:16
        // letterbox inside it, and the game's screen follows the drawable again.
        const double density =
            windowWidth > 0 ? static_cast<double>(drawableWidth) / windowWidth : 1.0;
        int width = std::max(kMinWidth, static_cast<int>(std::lround(screen.width / density)));
        int height = std::max(kMinHeight, static_cast<int>(std::lround(screen.height / density)));
        if (!options.screenshot) FitDisplay(SDL_GetWindowDisplayIndex(window.get()), width, height);
        if (recorder) recorder->SetReplayScreen(screen);
        SDL_SetWindowSize(window.get(), width, height);
        Layout(true);
    }

    // Window points (the mouse) to the game's screen pixels.
    engine::Vec2 FromWindow(float x, float y) const {
        const float sx = windowWidth > 0 ? static_cast<float>(drawableWidth) / windowWidth : 1.0f;
        const float sy =
            windowHeight > 0 ? static_cast<float>(drawableHeight) / windowHeight : 1.0f;
        return {x * sx - static_cast<float>(view.x), y * sy - static_cast<float>(view.y)};
    }

    // A finger's place, 0..1 across the window, to the game's screen pixels.
    engine::Vec2 FromFinger(float x, float y) const {
        return {x * static_cast<float>(drawableWidth) - static_cast<float>(view.x),
                y * static_cast<float>(drawableHeight) - static_cast<float>(view.y)};
    }

    static TouchRouter::FingerId FingerOf(const SDL_TouchFingerEvent& e) {
        // Two touch devices may number their fingers alike.
        return e.fingerId * 1000003 + e.touchId;
    }

    void TakeEvents() {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
                case SDL_QUIT:
                    closing = true;
                    break;
                case SDL_APP_WILLENTERBACKGROUND:
                    router.Pause(true);
                    break;
                case SDL_APP_DIDENTERFOREGROUND:
                    router.Pause(false);
                    break;
                case SDL_WINDOWEVENT:
                    switch (e.window.event) {
                        case SDL_WINDOWEVENT_FOCUS_LOST:
                        case SDL_WINDOWEVENT_MINIMIZED:
                            router.Pause(true);
                            break;
                        case SDL_WINDOWEVENT_FOCUS_GAINED:
                        case SDL_WINDOWEVENT_RESTORED:
                            router.Pause(false);
                            break;
                        default:
                            break;
                    }
                    break;
                case SDL_KEYDOWN:
                    if (!e.key.repeat &&
                        (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK ||
                         e.key.keysym.scancode == SDL_SCANCODE_AC_BACK))
                        router.Back();
                    break;
                case SDL_FINGERDOWN:
                    router.FingerDown(FingerOf(e.tfinger), FromFinger(e.tfinger.x, e.tfinger.y));
                    break;
                case SDL_FINGERMOTION:
                    router.FingerMove(FingerOf(e.tfinger), FromFinger(e.tfinger.x, e.tfinger.y));
                    break;
                case SDL_FINGERUP:
                    router.FingerUp(FingerOf(e.tfinger));
                    break;
                case SDL_MOUSEBUTTONDOWN:
                    if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                        router.MouseDown(FromWindow(static_cast<float>(e.button.x),
                                                    static_cast<float>(e.button.y)));
                    break;
                case SDL_MOUSEBUTTONUP:
                    if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                        router.MouseUp();
                    break;
                case SDL_MOUSEMOTION:
                    if (e.motion.which != SDL_TOUCH_MOUSEID)
                        router.MouseMove(FromWindow(static_cast<float>(e.motion.x),
                                                    static_cast<float>(e.motion.y)));
                    break;
                default:
                    break;
            }
        }
    }

    void Frame(double dt, const std::filesystem::path* screenshot) {
        if (closed) return;
        Layout(false);
        router.StartFrame();
        TakeEvents();
        if (closing) {
            // Closing the window is the app's quit: no further frame.
            Quit();
            return;
        }
        auto& input = world.input();
        bool back = false;
        auto take = [&](const InputEvent& e) {
            switch (e.kind) {
                case InputEvent::Kind::TouchDown:
                    input.QueueTouchDown(e.index, e.position);
                    break;
                case InputEvent::Kind::TouchMove:
                    input.QueueTouchMove(e.index, e.position);
                    break;
                case InputEvent::Kind::TouchUp:
                    input.QueueTouchUp(e.index);
                    break;
                case InputEvent::Kind::Back:
                    input.QueueBackDown();
                    back = true;
                    break;
                case InputEvent::Kind::Pause:
                    world.QueueAppPause(true);
                    break;
                case InputEvent::Kind::Resume:
                    world.QueueAppPause(false);
                    break;
            }
            if (recorder) recorder->Input(e);
        };
        for (const auto& e : router.events())
            take(e);
        for (const auto& e : queued)
            take(e);
        queued.clear();
        if (recorder) recorder->Step(dt);
        world.RunFrame(dt);
        // The back key is released in the frame after its press, as the runner's `back` is.
        if (back) input.QueueBackUp();
        if (screenshot) Save(*screenshot);
        SDL_RenderPresent(renderer.get());
        FollowScreen();
        // The game's own quit (the back key's double press, a popup's exit) closes the window.
        if (world.quitRequested()) closed = true;
    }

    void Quit() {
        if (closed) return;
        closed = true;
        world.RequestQuit();
        if (recorder) recorder->Quit();
    }

    void Save(const std::filesystem::path& file) {
        SDL_RenderSetViewport(renderer.get(), nullptr);
        SDL_RenderSetClipRect(renderer.get(), nullptr);
        SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormat(0, drawableWidth, drawableHeight, 24,
                                                              SDL_PIXELFORMAT_RGB24);
        if (!picture) throw RunError(std::string("can't take the picture: ") + SDL_GetError());
        const bool read = SDL_RenderReadPixels(renderer.get(), nullptr, SDL_PIXELFORMAT_RGB24,
                                               picture->pixels, picture->pitch) == 0;
        const bool saved = read && IMG_SavePNG(picture, file.c_str()) == 0;
        SDL_FreeSurface(picture);
        if (!saved)
            throw RunError("can't save the picture " + file.string() + ": " + SDL_GetError());
    }
};

GameWindow::GameWindow(const headless::Options& options) : impl_(std::make_unique<Impl>(options)) {}

GameWindow::~GameWindow() = default;

engine::World& GameWindow::world() {
    return impl_->world;
}

void GameWindow::Frame(double dt, const std::filesystem::path* screenshot) {
    impl_->Frame(dt, screenshot);
}

void GameWindow::SaveStill(const std::filesystem::path& file) {
    impl_->Layout(false);
    impl_->scene->Draw(impl_->world);
    impl_->Save(file);
    SDL_RenderPresent(impl_->renderer.get());
}

void GameWindow::QueueInput(const InputEvent& event) {
    impl_->queued.push_back(event);
}

bool GameWindow::Click(const std::string& path) {
    auto* object = headless::FindByPath(impl_->world, path);
    auto* button = object ? object->GetComponent<engine::Button>() : nullptr;
    if (!button) return false;
    if (impl_->recorder) impl_->recorder->Click(path);
    // As a pointer would: a button that can't be pressed ignores the click.
    button->Press();
    return true;
}

void GameWindow::Quit() {
    impl_->Quit();
}

bool GameWindow::closed() const {
    return impl_->closed;
}

bool GameWindow::minimised() const {
    return (SDL_GetWindowFlags(impl_->window.get()) & SDL_WINDOW_MINIMIZED) != 0;
}

bool GameWindow::vsync() const {
    return impl_->vsync;
}

namespace {

// Whether SDL finds a display; with none it falls back to drawing off screen.
bool HasDisplay(std::string& driver) {
    SetHints();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        driver = SDL_GetError();
        return false;
    }
    driver = SDL_GetCurrentVideoDriver();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return driver != "offscreen" && driver != "dummy";
}

int Play(const headless::Options& options) {
    GameWindow window(options);
    std::ifstream scriptFile;
    std::optional<ScriptPlayer> script;
    if (!options.script.empty()) {
        std::istream* in = &std::cin;
        if (options.script != "-") {
            scriptFile.open(options.script);
            if (!scriptFile) throw RunError("can't read the script " + options.script);
            in = &scriptFile;
        }
        script.emplace(*in, options.dt);
    }
    // The step of the next frame from the script, while it has frames to run.
    auto scripted = [&]() -> std::optional<double> {
        if (!script) return std::nullopt;
        return script->Next(window);
    };

    if (options.screenshot) {
        // The picture is of a fixed-step run, frame for frame what the headless runner plays
        // from the same seed and script: taken in the frame that reaches --at seconds.
        if (options.screenshotAt <= 0) {
            window.SaveStill(*options.screenshot);
            return 0;
        }
        double elapsed = 0;
        while (!window.closed()) {
            const double dt = scripted().value_or(options.dt);
            if (window.closed()) break;
            elapsed += dt;
            const bool last = elapsed >= options.screenshotAt - 1e-9;
            window.Frame(dt, last ? &*options.screenshot : nullptr);
            if (last) return 0;
        }
        std::cerr << "pufterin: the game ended before " << options.screenshotAt
                  << " s; no picture taken\n";
        return 1;
    }

    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    // The first frame takes the nominal step: there is no frame before it to measure.
    std::int64_t step = static_cast<std::int64_t>(std::llround(options.dt * 1e9));
    while (!window.closed()) {
        const auto dt = scripted();
        if (window.closed()) break;
        window.Frame(dt.value_or(static_cast<double>(step) * 1e-9));
        if (!window.vsync()) {
            const auto spent = Clock::now() - last;
            if (spent < std::chrono::nanoseconds(kPaceNs))
                std::this_thread::sleep_for(std::chrono::nanoseconds(kPaceNs) - spent);
        }
        if (window.minimised()) {
            // In the background the game waits for the window to come back, running a few
            // frames a second so that its events (restore, close) still arrive.
            SDL_WaitEventTimeout(nullptr, 250);
        }
        const auto now = Clock::now();
        step = std::clamp<std::int64_t>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(now - last).count(), 1,
            kMaxStepNs);
        last = now;
    }
    return 0;
}

}  // namespace

int RunWindow(const headless::Options& options) {
    if (const auto problem = headless::CheckDeviceOptions(options); !problem.empty()) {
        std::cerr << "pufterin: " << problem << '\n';
        return 2;
    }
    std::string driver;
    if (!options.screenshot && !HasDisplay(driver)) {
        std::cerr << "pufterin: no display to open the window on (SDL: " << driver << ").\n"
                  << kRunHeadless << '\n';
        return 1;
    }
    return headless::ReportingRunErrors([&] { return Play(options); });
}

}  // namespace sdl
