#include "platform/headless/runner.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/audio/audio.hpp"
#include "engine/core/world.hpp"
#include "engine/data/loader.hpp"
#include "engine/data/registry.hpp"
#include "engine/log/log.hpp"
#include "engine/net/http.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/system/system.hpp"
#include "engine/ui/button.hpp"
#include "engine/ui/ui.hpp"
#include "platform/headless/boot.hpp"
#include "platform/headless/dump.hpp"
#include "platform/headless/script.hpp"

namespace headless {

using engine::GameObject;
using Json = nlohmann::json;

namespace {

// A scratch folder for a run's preference file, removed when the run ends.
class ScratchFolder {
  public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pufterin-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw RunError("can't make a temporary folder");
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

class Session;

// Headless sound: sources keep their state; the trace tells what was played.
class TracedAudio : public engine::AudioBackend {
  public:
    explicit TracedAudio(Session& session) : session_(session) {}
    void Played(engine::AudioSource& source) override;
    void Stopped(engine::AudioSource&) override {}

  private:
    Session& session_;
};

// Links the game opens go to the trace.
class TracedUrlOpener : public engine::UrlOpener {
  public:
    explicit TracedUrlOpener(Session& session) : session_(session) {}
    void Open(const std::string& url) override;

  private:
    Session& session_;
};

class Session {
  public:
    Session(const Options& options, std::ostream& trace)
        : options_(options), trace_(trace), audio_(*this) {}

    void Start() {
        // The device: the wall clock runs on from --now with the game's unscaled time (the
        // machine's clock without it), the culture is --locale's (invariant without it, so that
        // a run does not depend on the machine), links go to the trace.
        device_.emplace(
            options_, [this] { return world_.time().unscaledTime(); }, &urlOpener_);
        PrepareWorld(world_, options_);
        world_.screen() = {options_.screenWidth.value_or(1080),
                           options_.screenHeight.value_or(1920)};
        world_.log().enabled = true;
        world_.log().sink = [this](const std::string& text) {
            Emit({{"event", "log"}, {"text", text}});
        };
        world_.setAudio(&audio_);
        OpenPrefs();
        auto& scenes = world_.scenes();
        scenes.onLoaded = [this](const std::string& name, int index) {
            Emit({{"event", "scene-loaded"}, {"name", name}, {"index", index}});
        };
        LoadFirstScene(world_, options_);
    }

    bool quit() const { return quit_; }

    void Emit(Json event) {
        Json line = {{"frame", CurrentFrame()}, {"time", world_.time().time()}};
        line.update(event);
        trace_ << line.dump() << '\n';
        trace_.flush();
    }

    void Execute(const ScriptLine& line) {
        std::visit([&](const auto& command) { Do(command, line); }, line.command);
    }

  private:
    std::int64_t CurrentFrame() const {
        // Inside a frame, its own number (the first frame is 1); between frames, the last one run.
        return world_.time().frameCount() + (inFrame_ ? 1 : 0);
    }

    void OpenPrefs() {
        std::filesystem::path file;
        if (options_.prefs) {
            file = *options_.prefs;
        } else {
            scratch_ = std::make_unique<ScratchFolder>();
            file = scratch_->path() / "prefs.db";
        }
        prefs_ = headless::OpenPrefs(world_, file);
        prefs_->SetOnChange([this](const std::string& key, const auto& value) {
            if (stagingPrefs_) return;  // a value staged by the script, as if from an earlier run
            Emit({{"event", "pref-set"}, {"key", key}, {"value", PrefJson(value)}});
        });
    }

    static Json PrefJson(const std::optional<engine::PrefStore::Value>& value) {
        if (!value) return nullptr;
        return std::visit(
            [](const auto& v) -> Json {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, float>) {
                    return engine::detail::FloatJson(v);
                } else {
                    return v;
                }
            },
            *value);
    }

    // While a request is out, frames keep to their step in real time, so that the countdown that
    // bounds it means what it would on a device; otherwise they run as fast as they can.
    void PaceWhileFetching(double dt) {
        using Clock = std::chrono::steady_clock;
        if (engine::Http::InFlight() == 0) {
            pacing_ = false;
            return;
        }
        const auto step = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(std::max(dt, 0.0)));
        const auto now = Clock::now();
        if (pacing_ && now < nextFrameAt_) {
            std::this_thread::sleep_until(nextFrameAt_);
            nextFrameAt_ += step;
        } else {
            nextFrameAt_ = now + step;
        }
        pacing_ = true;
    }

    void RunFrame(double dt) {
        PaceWhileFetching(dt);
        for (auto& apply : pendingState_)
            apply();
        pendingState_.clear();
        inFrame_ = true;
        world_.RunFrame(dt);
        inFrame_ = false;
        // Releases of taps and of the back key come in the frame after their press.
        for (auto& release : pendingReleases_)
            release();
        pendingReleases_.clear();
        if (world_.quitRequested() && !quit_) {
            quit_ = true;
            Emit({{"event", "quit"}});
        }
    }

    void RunFrames(std::int64_t count, double dt) {
        for (std::int64_t i = 0; i < count && !quit_; ++i)
            RunFrame(dt);
    }

    // Commands.
    void Do(const Frames& c, const ScriptLine&) { RunFrames(c.count, options_.dt); }
    void Do(const Step& c, const ScriptLine&) { RunFrame(c.dt); }
    void Do(const Seconds& c, const ScriptLine&) {
        const auto frames = static_cast<std::int64_t>(std::ceil(c.seconds / options_.dt - 1e-9));
        RunFrames(frames, options_.dt);
    }
    void Do(const Touch& c, const ScriptLine&) {
        auto& input = world_.input();
        switch (c.action) {
            case TouchAction::Down:
                input.QueueTouchDown(c.index, {c.x, c.y});
                break;
            case TouchAction::Move:
                input.QueueTouchMove(c.index, {c.x, c.y});
                break;
            case TouchAction::Up:
                input.QueueTouchUp(c.index);
                break;
        }
    }
    void Do(const Tap& c, const ScriptLine&) { TapAt(c.x, c.y); }
    void Do(const TapObject& c, const ScriptLine& line) {
        auto* object = Resolve(c.path, line);
        auto* camera = engine::Camera::main();
        if (!camera) throw ScriptError(line.number, "no main camera to tap through", line.text);
        const auto screen = camera->WorldToScreenPoint(object->position());
        TapAt(screen.x, screen.y);
    }
    void Do(const Click& c, const ScriptLine& line) {
        auto* object = Resolve(c.path, line);
        auto* button = object->GetComponent<engine::Button>();
        if (!button) {
            throw ScriptError(line.number, "object '" + c.path + "' has no button", line.text);
        }
        // As a pointer would: a button that can't be pressed ignores the click.
        button->Press();
    }
    void Do(const Back&, const ScriptLine&) {
        world_.input().QueueBackDown();
        pendingReleases_.push_back([this] { world_.input().QueueBackUp(); });
    }
    void Do(const AppPause&, const ScriptLine&) { world_.QueueAppPause(true); }
    void Do(const AppResume&, const ScriptLine&) { world_.QueueAppPause(false); }
    void Do(const Dump& c, const ScriptLine& line) {
        Json event = DumpWorld(world_, c.path ? Resolve(*c.path, line) : nullptr);
        event["event"] = "dump";
        Emit(event);
    }
    void Do(const Prefs&, const ScriptLine&) {
        Json values = Json::object();
        for (const auto& [key, value] : prefs_->Values())
            values[key] = PrefJson(value);
        Emit({{"event", "prefs"}, {"values", values}});
    }
    void Do(const Pref& c, const ScriptLine&) {
        pendingState_.push_back([this, c] {
            stagingPrefs_ = true;
            switch (c.kind) {
                case PrefKind::Int:
                    prefs_->SetInt(c.key, c.value.get<int>());
                    break;
                case PrefKind::Float:
                    prefs_->SetFloat(c.key, c.value.get<float>());
                    break;
                case PrefKind::String:
                    prefs_->SetString(c.key, c.value.get<std::string>());
                    break;
            }
            stagingPrefs_ = false;
        });
    }
    void Do(const Clock& c, const ScriptLine& line) {
        const auto reading = engine::LocalDateTime::ParseIso(c.when);
        if (!reading) throw ScriptError(line.number, "clock has no such date or time", line.text);
        pendingState_.push_back([this, when = *reading] { device_->wallClock().Set(when); });
    }
    void Do(const Call& c, const ScriptLine& line) {
        const auto* type = FindType(c.type, line);
        const auto* op = type->operation(c.operation, c.args.size());
        if (!op) {
            throw ScriptError(
                line.number,
                type->hasOperation(c.operation)
                    ? c.type + "." + c.operation + " takes another number of arguments"
                    : c.type + " has no operation " + c.operation,
                line.text);
        }
        engine::Component* self = nullptr;
        if (c.path != "-") self = ComponentOf(*Resolve(c.path, line), *type, line);
        const PathRefs refs(*this, line);
        Json result;
        try {
            result = op->call(self, c.args, refs);
        } catch (const engine::CodecError& e) {
            throw ScriptError(line.number, std::string("bad argument: ") + e.what(), line.text);
        }
        Emit({{"event", "call"}, {"result", result}});
    }
    void Do(const Set& c, const ScriptLine& line) {
        auto* object = Resolve(c.path, line);
        if (c.type == "Transform") {
            SetTransform(*object, c, line);
            return;
        }
        const auto* type = FindType(c.type, line);
        const auto* field = type->field(c.field);
        if (!field) throw ScriptError(line.number, c.type + " has no field " + c.field, line.text);
        auto* component = ComponentOf(*object, *type, line);
        const PathRefs refs(*this, line);
        // Checked now, applied before the next frame: a bad value is this line's error.
        try {
            auto probe = engine::Registry::Global().Clone(*component);
            field->load(*probe, c.value, refs);
        } catch (const engine::FieldError& e) {
            throw ScriptError(line.number, e.what(), line.text);
        }
        const auto target = engine::Ref<engine::Component>(component);
        pendingState_.push_back([target, field, value = c.value, this, line] {
            if (auto* live = target.get()) field->load(*live, value, PathRefs(*this, line));
        });
    }
    void Do(const Quit&, const ScriptLine&) {
        quit_ = true;
        Emit({{"event", "quit"}});
    }

    void SetTransform(GameObject& object, const Set& c, const ScriptLine& line) {
        if (c.field != "localPosition" && c.field != "localScale")
            throw ScriptError(line.number, "Transform has only localPosition and localScale",
                              line.text);
        engine::Vec3 value;
        try {
            engine::Codec<engine::Vec3>::Load(c.value, PathRefs(*this, line), value);
        } catch (const engine::CodecError& e) {
            throw ScriptError(line.number, e.what(), line.text);
        }
        const auto target = object.ref();
        const bool position = c.field == "localPosition";
        pendingState_.push_back([target, value, position] {
            if (auto* live = target.get()) {
                if (position) {
                    live->setLocalPosition(value);
                } else {
                    live->setLocalScale(value);
                }
            }
        });
    }

    void TapAt(float x, float y) {
        world_.input().QueueTouchDown(0, {x, y});
        pendingReleases_.push_back([this] { world_.input().QueueTouchUp(0); });
    }

    const engine::ComponentType* FindType(const std::string& name, const ScriptLine& line) const {
        const auto* type = engine::Registry::Global().Find(name);
        if (!type) throw ScriptError(line.number, "no component type " + name, line.text);
        return type;
    }

    engine::Component* ComponentOf(GameObject& object, const engine::ComponentType& type,
                                   const ScriptLine& line) const {
        for (const auto& c : object.components()) {
            if (c->type() == &type && !c->destroyed()) return c.get();
        }
        throw ScriptError(line.number, "object '" + object.name() + "' has no " + type.name,
                          line.text);
    }

  public:
    // A path from a root of the active scene or of the kept objects, first match at each step, or
    // #ID for the object with that dump id.
    GameObject* Resolve(const std::string& path, const ScriptLine& line) const {
        GameObject* found = FindByPath(world_, path);
        if (!found) throw ScriptError(line.number, "no object at path '" + path + "'", line.text);
        return found;
    }

  private:
    class PathRefs : public engine::RefResolver {
      public:
        PathRefs(const Session& session, ScriptLine line)
            : session_(session), line_(std::move(line)) {}
        GameObject* Resolve(const std::string& reference) const override {
            try {
                return session_.Resolve(reference, line_);
            } catch (const ScriptError&) {
                throw engine::CodecError("no object at path '" + reference + "'");
            }
        }

      private:
        const Session& session_;
        ScriptLine line_;
    };

    const Options& options_;
    std::ostream& trace_;
    TracedAudio audio_;
    std::unique_ptr<ScratchFolder> scratch_;
    std::unique_ptr<engine::PrefStore> prefs_;
    std::vector<std::function<void()>> pendingState_;
    std::vector<std::function<void()>> pendingReleases_;
    bool inFrame_ = false;
    bool quit_ = false;
    bool stagingPrefs_ = false;
    bool pacing_ = false;
    std::chrono::steady_clock::time_point nextFrameAt_;
    TracedUrlOpener urlOpener_{*this};
    std::optional<Device> device_;
    // Last, so that it goes first: the scene's destroy hooks still reach sound, store and trace.
    engine::World world_;
};

void TracedUrlOpener::Open(const std::string& url) {
    session_.Emit({{"event", "url-opened"}, {"url", url}});
}

void TracedAudio::Played(engine::AudioSource& source) {
    session_.Emit({{"event", "sound"},
                   {"name", source.clip.empty() ? source.gameObject().name() : source.clip}});
}

}  // namespace

int Run(const Options& options, std::istream* scriptOverride, std::ostream* traceOverride) {
    std::ofstream traceFile;
    std::ostream* trace = traceOverride ? traceOverride : &std::cout;
    if (!traceOverride && !options.trace.empty()) {
        traceFile.open(options.trace);
        if (!traceFile) {
            std::cerr << "pufterin: can't write the trace file " << options.trace << '\n';
            return 2;
        }
        trace = &traceFile;
    }
    std::ifstream scriptFile;
    std::istream* script = scriptOverride;
    if (!script && !options.script.empty()) {
        if (options.script == "-") {
            script = &std::cin;
        } else {
            scriptFile.open(options.script);
            if (!scriptFile) {
                std::cerr << "pufterin: can't read the script " << options.script << '\n';
                return 2;
            }
            script = &scriptFile;
        }
    }
    if (const auto problem = CheckDeviceOptions(options); !problem.empty()) {
        std::cerr << "pufterin: " << problem << '\n';
        return 2;
    }
    return ReportingRunErrors([&] {
        Session session(options, *trace);
        session.Start();
        if (!script) return 0;
        ScriptReader reader(*script);
        while (!session.quit()) {
            auto line = reader.Next();
            if (!line) break;
            session.Execute(*line);
        }
        return 0;
    });
}

}  // namespace headless
