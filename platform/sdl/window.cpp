#include "platform/sdl/window.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/device.hpp"
#include "app/launch.hpp"
#include "app/run_errors.hpp"
#include "engine/core/world.hpp"
#include "engine/prefs/pref_store.hpp"
#include "platform/media/keys.hpp"
#include "platform/media/mixer_audio.hpp"
#include "platform/media/scene_renderer.hpp"
#include "platform/media/touch_router.hpp"
#include "platform/script/player.hpp"
#include "platform/script/recorder.hpp"
#include "platform/script/script_source.hpp"
#include "platform/sdl/url_opener.hpp"

namespace sdl {

using app::InputEvent;
using app::RunError;
using media::FitView;
using media::MixerAudio;
using media::SceneRenderer;
using media::TouchRouter;
using media::View;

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

// Libraries under SDL (the sound system, the desktop's services) print their own warnings on the
// terminal while the window and the sound device open. While this lives, the terminal hears
// nothing of them; the game's errors are reported once it is gone (--log keeps them all).
class QuietTerminal {
  public:
    explicit QuietTerminal(bool quiet) {
#if defined(__unix__)
        if (!quiet) return;
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ < 0 || nowhere < 0) {
            if (nowhere >= 0) close(nowhere);
            return;
        }
        dup2(nowhere, STDERR_FILENO);
        close(nowhere);
#else
        (void)quiet;
#endif
    }
    ~QuietTerminal() {
#if defined(__unix__)
        if (saved_ < 0) return;
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
#endif
    }
    QuietTerminal(const QuietTerminal&) = delete;
    QuietTerminal& operator=(const QuietTerminal&) = delete;

  private:
    int saved_ = -1;
};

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
            throw app::DeviceError(std::string("can't open a window: ") + SDL_GetError() + "\n" +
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
void WindowSize(const app::Options& options, int& width, int& height) {
    width = options.screenWidth.value_or(kWindowWidth);
    height = options.screenHeight.value_or(kWindowHeight);
    if (options.screenWidth || options.screenshot) return;
    FitDisplay(0, width, height);
}

// Whether the renderer's GL is a software rasteriser: its renderer string names one.
bool DrawsOnTheProcessor(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name) return false;
    const std::string name = info.name;
    if (name.rfind("opengl", 0) != 0) return false;  // "opengl", "opengles2", "opengles"
    // The renderer's context is current once it is made; glGetString(GL_RENDERER).
    constexpr unsigned kGlRenderer = 0x1F01;
    using GetString = const unsigned char* (*)(unsigned);
    auto* getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const auto* text = getString ? getString(kGlRenderer) : nullptr;
    if (!text) return false;
    const std::string gl = reinterpret_cast<const char*>(text);
    for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast", "SWR"}) {
        if (gl.find(soft) != std::string::npos) return true;
    }
    return false;
}

}  // namespace

struct GameWindow::Impl {
    app::Options options;
    std::optional<QuietTerminal> quiet;  // while the window and the sound device open
    SdlLibrary library;
    // A run that a script or a picture drives keeps its preferences here (without --prefs).
    std::optional<app::ScratchFolder> scratch;
    std::unique_ptr<SDL_Window, WindowDeleter> window;
    std::unique_ptr<SDL_Renderer, RendererDeleter> renderer;
    bool software = false;
    bool vsync = false;
    std::unique_ptr<MixerAudio> audio;
    std::unique_ptr<SceneRenderer> scene;
    std::unique_ptr<script::Recorder> recorder;
    bool quitRecorded = false;
    TouchRouter router;
    View view;
    int drawableWidth = 0, drawableHeight = 0;
    int windowWidth = 0, windowHeight = 0;
    bool closing = false;  // the player closed the window
    // This frame's input: the player's, then a played script's.
    std::vector<InputEvent> input;
    // The resolution requests and the stay-on wish of the game's screen already followed.
    int resolutionRequests = 0;
    bool screenKeptOn = false;
    SdlUrlOpener opener{Warn};
    // Last, so that it goes first: the scene's destroy hooks still reach sound and renderer.
    std::optional<app::GameSession> session;

    explicit Impl(const app::Options& o) : options(o), quiet(std::in_place, !o.log) {
        if (options.seedFromClock) options.seed = app::ClockSeed();
        // Off screen and for pictures the software renderer draws, straight into the window's
        // pixels: the same picture on every machine, and no graphics driver to load. A renderer
        // asked for by name (SDL_RENDER_DRIVER) takes pictures too, to compare the two.
        const std::string driver = SDL_GetCurrentVideoDriver();
        const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
        software = (options.screenshot && !(asked && *asked)) || driver == "offscreen" ||
                   driver == "dummy";
        if (software) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        int width = 0, height = 0;
        WindowSize(options, width, height);
        const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                             (options.screenshot ? SDL_WINDOW_HIDDEN : 0);
        window.reset(SDL_CreateWindow("Pufterin", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      width, height, flags));
        if (!window) throw app::DeviceError(std::string("can't open a window: ") + SDL_GetError());
        SDL_SetWindowMinimumSize(window.get(), kMinWidth, kMinHeight);
        OpenRenderer();

        // A machine without sound is no fault of the game: the player hears of it with --log.
        const bool log = options.log;
        audio = std::make_unique<MixerAudio>(options.dataDir / "assets" / "sounds",
                                             [log](const std::string& text) {
                                                 if (log) Warn(text);
                                             });
        scene = std::make_unique<SceneRenderer>(renderer.get(), options.dataDir);

        // --now and --locale as for the headless runner; without them the machine's clock and
        // locale.
        app::Platform platform;
        platform.audio = audio.get();
        platform.urlOpener = &opener;
        platform.culture = app::MachineCulture();
        platform.prefsFile =
            app::PrefsFile(options, false, engine::PrefStore::DefaultPath(), scratch);
        if (options.log) platform.log = [](const std::string& text) { std::cerr << text << '\n'; };
        platform.sceneLoaded = [this](const std::string&, int) { CheckAssets(); };
        session.emplace(options, std::move(platform));
        Layout(true);
        session->Start();
        CheckAssets();
        if (options.record)
            recorder = std::make_unique<script::Recorder>(*options.record, options,
                                                          world().screen(), session->prefs());
        world().onRender = [this] { scene->Draw(world()); };
        quiet.reset();
    }

    engine::World& world() { return session->world(); }

    void OpenRenderer() {
        if (!software) {
            renderer.reset(SDL_CreateRenderer(
                window.get(), -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC));
            // A GL that rasterises on the processor (Mesa's llvmpipe where there is no GPU)
            // spends far longer presenting than SDL's own software renderer, drawing straight
            // into the window's pixels, takes for the whole frame. A renderer asked for by name
            // (SDL_RENDER_DRIVER=opengl) is kept: that is how the GL path is measured here.
            const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
            if (renderer && !(asked && *asked) && DrawsOnTheProcessor(renderer.get())) {
                renderer.reset();
                SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
                software = true;
            }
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
        audio->CheckClips(world());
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
        auto& screen = world().screen();
        screen.width = view.width;
        screen.height = view.height;
        if (recorder) recorder->SetScreen(screen);
    }

    // What the game asked of the screen in the frame that just ran.
    void FollowScreen() {
        auto& screen = world().screen();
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

    void TakeEvents() {
        const media::PointerFrame frame{windowWidth, windowHeight, drawableWidth, drawableHeight,
                                        view};
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (media::RouteInput(e, frame, router)) continue;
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
                default:
                    break;
            }
        }
    }

    void Frame(double dt, std::span<const InputEvent> scripted,
               const std::filesystem::path* screenshot) {
        if (session->over()) return;
        Layout(false);
        router.StartFrame();
        TakeEvents();
        if (closing) {
            // Closing the window is the app's quit: no further frame.
            Quit();
            return;
        }
        input.assign(router.events().begin(), router.events().end());
        input.insert(input.end(), scripted.begin(), scripted.end());
        if (recorder) {
            for (const auto& e : input)
                recorder->Input(e);
            recorder->Step(dt);
        }
        session->Advance(input, dt);
        if (screenshot) Save(*screenshot);
        SDL_RenderPresent(renderer.get());
        FollowScreen();
        // The game's own quit (the back key's double press, a popup's exit) closes the window.
        RecordQuit();
    }

    void Quit() {
        session->Quit();
        RecordQuit();
    }

    void RecordQuit() {
        if (!session->over() || !recorder || quitRecorded) return;
        recorder->Quit();
        quitRecorded = true;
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

GameWindow::GameWindow(const app::Options& options) : impl_(std::make_unique<Impl>(options)) {}

GameWindow::~GameWindow() = default;

app::GameSession& GameWindow::session() {
    return *impl_->session;
}

engine::World& GameWindow::world() {
    return impl_->world();
}

void GameWindow::Frame(double dt, std::span<const app::InputEvent> scripted,
                       const std::filesystem::path* screenshot) {
    impl_->Frame(dt, scripted, screenshot);
}

void GameWindow::SaveStill(const std::filesystem::path& file) {
    impl_->Layout(false);
    impl_->scene->Draw(impl_->world());
    impl_->Save(file);
    SDL_RenderPresent(impl_->renderer.get());
}

void GameWindow::Follow(script::Player& player) {
    player.clicked = [this](const std::string& path) {
        if (impl_->recorder) impl_->recorder->Click(path);
    };
}

void GameWindow::Quit() {
    impl_->Quit();
}

bool GameWindow::closed() const {
    return impl_->session->over();
}

bool GameWindow::minimised() const {
    return (SDL_GetWindowFlags(impl_->window.get()) & SDL_WINDOW_MINIMIZED) != 0;
}

bool GameWindow::vsync() const {
    return impl_->vsync;
}

namespace {

// Whether SDL finds a display; with none it falls back to drawing off screen.
bool HasDisplay(std::string& driver, bool log) {
    const QuietTerminal quiet(!log);
    SetHints();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        driver = SDL_GetError();
        return false;
    }
    driver = SDL_GetCurrentVideoDriver();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return driver != "offscreen" && driver != "dummy";
}

int Play(const app::Options& options, std::istream* script) {
    GameWindow window(options);
    std::optional<script::Player> player;
    if (script) {
        player.emplace(*script, window.session(), nullptr, options.dt);
        window.Follow(*player);
    }
    // The next frame: the script's while it has frames to run, then frames of `ownStep` with the
    // player's input only (the first of them takes what the script's last lines left: the
    // releases of its last taps, input after its last frame).
    auto next = [&](double ownStep) -> script::Frame {
        if (!player) return {ownStep, {}};
        if (auto frame = player->Next()) return std::move(*frame);
        script::Frame rest{ownStep, player->leftover()};
        player.reset();
        return rest;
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
            const auto frame = next(options.dt);
            if (window.closed()) break;
            elapsed += frame.dt;
            const bool last = elapsed >= options.screenshotAt - 1e-9;
            window.Frame(frame.dt, frame.input, last ? &*options.screenshot : nullptr);
            if (last) return 0;
        }
        throw RunError("the game ended before " + std::to_string(options.screenshotAt) +
                       " s; no picture taken");
    }

    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    // The first frame takes the nominal step: there is no frame before it to measure.
    std::int64_t step = static_cast<std::int64_t>(std::llround(options.dt * 1e9));
    while (!window.closed()) {
        const auto frame = next(static_cast<double>(step) * 1e-9);
        if (window.closed()) break;
        window.Frame(frame.dt, frame.input);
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

int RunWindow(const app::Options& options) {
    return app::ReportingRunErrors([&] {
        // The same launch checks, in the same order and with the same exit codes, as the runner's.
        std::optional<script::ScriptSource> scriptSource;
        std::istream* script = nullptr;
        if (!options.script.empty()) script = &scriptSource.emplace(options.script).stream();
        app::RequireUsableDevice(options);
        std::string driver;
        if (!options.screenshot && !HasDisplay(driver, options.log)) {
            throw app::DeviceError("no display to open the window on (SDL: " + driver + ").\n" +
                                   kRunHeadless);
        }
        return Play(options, script);
    });
}

}  // namespace sdl
