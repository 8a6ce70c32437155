#include "platform/headless/runner.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <thread>

#include "app/launch.hpp"
#include "app/session.hpp"
#include "engine/audio/audio.hpp"
#include "engine/net/http.hpp"
#include "engine/system/url_opener.hpp"
#include "platform/script/player.hpp"
#include "platform/script/script_source.hpp"
#include "platform/script/trace.hpp"

namespace headless {

namespace {

// Headless sound: sources keep their state, and a clip plays for as long as its file lasts; the
// trace tells what was played.
class TracedAudio : public engine::AudioBackend {
  public:
    TracedAudio(script::Trace& trace, const std::filesystem::path& soundsDir)
        : trace_(trace), lengths_(soundsDir) {}
    void Played(engine::AudioSource& source) override {
        trace_.Emit({{"event", "sound"}, {"name", NameOf(source)}});
    }
    void Stopped(engine::AudioSource&) override {}
    std::optional<double> ClipSeconds(const engine::AudioSource& source) override {
        return lengths_.Of(NameOf(source));
    }

  private:
    // A source without a clip of its own is named after its sound.
    static std::string NameOf(const engine::AudioSource& source) {
        return source.clip.empty() ? source.gameObject().name() : source.clip;
    }
    script::Trace& trace_;
    engine::ClipLengths lengths_;
};

// Links the game opens go to the trace.
class TracedUrlOpener : public engine::UrlOpener {
  public:
    explicit TracedUrlOpener(script::Trace& trace) : trace_(trace) {}
    void Open(const std::string& url) override {
        trace_.Emit({{"event", "url-opened"}, {"url", url}});
    }

  private:
    script::Trace& trace_;
};

// While a request is out, frames keep to their step in real time, so that the countdown that
// bounds it means what it would on a device; otherwise they run as fast as they can.
class FetchPacing {
  public:
    void BeforeFrame(double dt) {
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

  private:
    bool pacing_ = false;
    std::chrono::steady_clock::time_point nextFrameAt_;
};

// The headless run: a session whose log, sounds, links and store writes go to the trace, played
// by the script.
int Play(const app::Options& options, std::istream* script, std::ostream& out) {
    script::Trace trace(out);
    TracedAudio audio(trace, options.dataDir / "assets" / "sounds");
    TracedUrlOpener opener(trace);
    std::optional<app::ScratchFolder> scratch;
    app::Platform platform;
    platform.audio = &audio;
    platform.urlOpener = &opener;
    // The invariant culture without --locale, so that a run does not depend on the machine.
    platform.culture = {};
    platform.screen.width = options.screenWidth.value_or(1080);
    platform.screen.height = options.screenHeight.value_or(1920);
    platform.prefsFile = app::PrefsFile(options, true, {}, scratch);
    platform.log = [&trace](const std::string& text) {
        trace.Emit({{"event", "log"}, {"text", text}});
    };
    platform.prefChanged = [&trace](const std::string& key, const auto& value) {
        trace.PrefSet(key, value);
    };
    platform.sceneLoaded = [&trace](const std::string& name, int index) {
        trace.Emit({{"event", "scene-loaded"}, {"name", name}, {"index", index}});
    };

    app::GameSession session(options, std::move(platform));
    trace.Follow(session);
    session.Start();
    if (!script) return 0;
    script::Player player(*script, session, &trace, options.dt);
    FetchPacing pacing;
    while (auto frame = player.Next()) {
        pacing.BeforeFrame(frame->dt);
        session.Advance(frame->input, frame->dt);
    }
    return 0;
}

}  // namespace

int Run(const app::Options& options, std::istream* scriptOverride, std::ostream* traceOverride) {
    return app::ReportingRunErrors([&] {
        std::ofstream traceFile;
        std::ostream* trace = traceOverride ? traceOverride : &std::cout;
        if (!traceOverride && !options.trace.empty()) {
            traceFile.open(options.trace);
            if (!traceFile) throw app::LaunchError("can't write the trace file " + options.trace);
            trace = &traceFile;
        }
        std::optional<script::ScriptSource> scriptSource;
        std::istream* script = scriptOverride;
        if (!script && !options.script.empty())
            script = &scriptSource.emplace(options.script).stream();
        app::RequireUsableDevice(options);
        return Play(options, script, *trace);
    });
}

}  // namespace headless
