#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/world.hpp"
#include "engine/data/engine_types.hpp"
#include "engine/data/loader.hpp"
#include "engine/data/registry.hpp"
#include "engine/log/log.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/system/system.hpp"
#include "services/register.hpp"

namespace services_test {

// The device's clock as a universal instant plus the zone's offset, so that a test can move the
// time zone as well as the time.
class FakeClock : public engine::WallClock {
  public:
    engine::LocalDateTime Now() const override {
        ++reads;
        return engine::LocalDateTime{universal.ticks + offsetSeconds * kTicks};
    }
    // Sets the local reading, keeping the zone.
    void SetLocal(const std::string& iso) {
        universal = engine::LocalDateTime{engine::LocalDateTime::ParseIso(iso)->ticks -
                                          offsetSeconds * kTicks};
    }
    void Advance(double seconds) { universal = universal.PlusSeconds(seconds); }

    engine::LocalDateTime universal;
    std::int64_t offsetSeconds = 0;
    mutable int reads = 0;

  private:
    static constexpr std::int64_t kTicks = engine::LocalDateTime::kTicksPerSecond;
};

class RecordingOpener : public engine::UrlOpener {
  public:
    void Open(const std::string& url) override { opened.push_back(url); }
    std::vector<std::string> opened;
};

inline engine::FixedCulture Culture(const std::string& locale) {
    return engine::FixedCulture(*engine::CultureForLocale(locale));
}

// A world with the engine's and the shared services' types, a preference store in a fresh
// folder, a fake device (clock, culture, URL opener) and the debug log kept, stepped at 1/60 s.
class ServicesWorld {
  public:
    explicit ServicesWorld(const std::string& locale = "C")
        : culture(Culture(locale)), device_(&clock, &culture, &opener) {
        static const bool registered = [] {
            engine::RegisterEngineTypes(engine::Registry::Global());
            game::RegisterServices(engine::Registry::Global());
            return true;
        }();
        (void)registered;
        std::string pattern =
            (std::filesystem::temp_directory_path() / "services-test-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        folder_ = pattern;
        world_ = std::make_unique<engine::World>();
        world_->log().sink = [this](const std::string& line) { log.push_back(line); };
        OpenPrefs();
    }
    ~ServicesWorld() {
        world_.reset();
        prefs_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    ServicesWorld(const ServicesWorld&) = delete;
    ServicesWorld& operator=(const ServicesWorld&) = delete;

    engine::World& world() { return *world_; }
    engine::PrefStore& prefs() { return *prefs_; }

    // Scene data from a document written in the test; files it includes are relative to
    // tests/services/fixtures, and may be anywhere in the repository (the game's own templates).
    void Load(const nlohmann::json& document) {
        engine::LoadSceneJson(*world_, document, "test scene", FixturesDir(), PUFTERIN_DATA_DIR);
    }
    void LoadFixture(const std::string& name) {
        engine::LoadSceneFile(*world_, FixturesDir() / name, PUFTERIN_DATA_DIR);
    }

    void Frames(int count) {
        for (int i = 0; i < count; ++i)
            world_->RunFrame(dt);
    }
    // Runs frames while the device clock follows the game's unscaled time.
    void Seconds(double seconds) {
        const int frames = static_cast<int>(std::ceil(seconds / dt - 1e-9));
        for (int i = 0; i < frames; ++i) {
            world_->RunFrame(dt);
            clock.Advance(dt);
        }
    }
    engine::GameObject& At(const std::string& path) const {
        if (auto* found = world_->Find(path)) return *found;
        if (auto* found = world_->FindByPath(path)) return *found;
        throw std::runtime_error("no object at " + path);
    }
    // Reopens the store from its file, as the next start of the app would.
    void ReopenPrefs() {
        world_->setPrefs(nullptr);
        prefs_.reset();
        OpenPrefs();
    }
    std::size_t LogCount(const std::string& part) const {
        std::size_t n = 0;
        for (const auto& line : log)
            n += line.find(part) != std::string::npos ? 1 : 0;
        return n;
    }

    static std::filesystem::path FixturesDir() {
        return std::filesystem::path(PUFTERIN_TEST_DATA_DIR) / "fixtures";
    }

    double dt = 1.0 / 60.0;
    FakeClock clock;
    engine::FixedCulture culture;
    RecordingOpener opener;
    std::vector<std::string> log;

  private:
    void OpenPrefs() {
        prefs_ = std::make_unique<engine::PrefStore>(
            folder_ / "prefs.db", [this](const std::string& line) { log.push_back(line); });
        world_->setPrefs(prefs_.get());
    }

    engine::ScopedSystemBackends device_;
    std::filesystem::path folder_;
    std::unique_ptr<engine::PrefStore> prefs_;
    std::unique_ptr<engine::World> world_;
};

}  // namespace services_test
