/*
 * Takes a run from its parsed options to a loaded first scene, and gives scripts a way to find
 * objects in it. CheckDeviceOptions has to pass before a Device is built, because the constructor
 * reports nothing: it skips an unreadable --now and uses the fallback for an unknown locale. The
 * world is prepared before its first scene starts, and a run goes inside ReportingRunErrors, so
 * that what these steps throw ends as a message and exit code 1.
 */
#include "platform/headless/boot.hpp"

#include <charconv>
#include <cstdlib>
#include <iostream>

#include "crosspromo/cross_promotion.hpp"
#include "engine/core/world.hpp"
#include "engine/data/loader.hpp"
#include "engine/log/log.hpp"
#include "engine/net/http.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/system/date_time.hpp"
#include "gameplay/register.hpp"
#include "platform/headless/script.hpp"

namespace headless {

void PrepareWorld(engine::World& world, const Options& options) {
    game::RegisterAll();
    world.random().Seed(options.seed);
    // The cross-promotion's feed and probe, when the command line names them; the network moves
    // on as each frame begins.
    game::CrossPromotion::settings = {options.feedUrl, options.probeUrl};
    engine::Http::PollEachFrame(world);
}

std::unique_ptr<engine::PrefStore> OpenPrefs(engine::World& world,
                                             const std::filesystem::path& file) {
    // The returned pointer owns the store; the world is handed a plain pointer, so dropping the
    // result early would leave that one dangling.
    auto prefs = std::make_unique<engine::PrefStore>(
        file, [](const std::string& text) { engine::Log::Line(text); });
    world.setPrefs(prefs.get());
    return prefs;
}

void LoadFirstScene(engine::World& world, const Options& options) {
    auto& scenes = world.scenes();
    scenes.LoadBuildList(options.dataDir / "scene-data" / "build.json");
    int index = 0;
    if (options.scene) {
        // A negative index means the name is not in the build list. The throw comes before
        // StartApp, so a mistyped scene starts nothing.
        index = scenes.IndexOf(*options.scene);
        if (index < 0) throw RunError("--scene: no scene named '" + *options.scene + "'");
    }
    scenes.StartApp(index);
}

// The first problem found is the one returned: with both options wrong, the player reads about
// --now.
std::string CheckDeviceOptions(const Options& options) {
    if (options.now && !engine::LocalDateTime::ParseIso(*options.now)) {
        return "--now must be YYYY-MM-DDTHH:MM:SS, optionally with fractional seconds, and a "
               "real date and time, not '" +
               *options.now + "'";
    }
    if (options.locale && !engine::CultureForLocale(*options.locale)) {
        std::string text = "--locale: no culture for '" + *options.locale + "'; known:";
        for (const auto& name : engine::KnownLocales())
            text += ' ' + name;
        return text;
    }
    return "";
}

engine::CultureFormats MachineCulture() {
    // Numbers and dates are what the game writes: the first of these that is set names the
    // locale they follow.
    for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* value = std::getenv(variable);
        // A variable set to nothing counts as unset. The first one with text decides, even if the
        // table does not know it: an unknown LC_ALL gives the invariant culture and LANG is not
        // tried.
        if (!value || !*value) continue;
        return engine::CultureForLocale(value).value_or(engine::CultureFormats{});
    }
    return {};
}

// The backends take the addresses of the clock and the culture, so both are declared before them
// and outlive them.
Device::Device(const Options& options, std::function<double()> elapsedSeconds,
               engine::UrlOpener* opener, engine::CultureFormats fallback)
    : wallClock_(std::move(elapsedSeconds)),
      culture_(options.locale ? engine::CultureForLocale(*options.locale).value_or(fallback)
                              : std::move(fallback)),
      backends_(&wallClock_, &culture_, opener) {
    if (options.now) {
        if (const auto reading = engine::LocalDateTime::ParseIso(*options.now))
            wallClock_.Set(*reading);
    }
}

engine::GameObject* FindByPath(const engine::World& world, const std::string& path) {
    if (!path.empty() && path[0] == '#') {
        std::uint64_t id = 0;
        const char* end = path.data() + path.size();
        const auto [at, error] = std::from_chars(path.data() + 1, end, id);
        // The whole rest must be a number: "#42" is looked up, while "#", "#x" and "#42x" give
        // null.
        if (error != std::errc{} || at != end) return nullptr;
        return world.FindById(id);
    }
    const auto names = SplitPath(path);
    if (names.empty()) return nullptr;
    engine::GameObject* found = nullptr;
    for (auto* root : world.Roots()) {
        if (root->name() == names[0]) {
            found = root;
            break;
        }
    }
    // There is no going back: for "A/B", if the first A has no child B the answer is null, even
    // when a later A has one.
    for (std::size_t i = 1; found && i < names.size(); ++i) {
        engine::GameObject* next = nullptr;
        for (auto* c = found->firstChild(); c; c = c->nextSibling()) {
            if (c->name() == names[i]) {
                next = c;
                break;
            }
        }
        found = next;
    }
    return found;
}

int ReportingRunErrors(const std::function<int()>& play) {
    try {
        return play();
    } catch (const ScriptError& e) {
        std::cerr << "pufterin: " << e.what() << '\n';
    } catch (const engine::DataError& e) {
        std::cerr << "pufterin: scene data: " << e.what() << '\n';
    } catch (const engine::SceneError& e) {
        std::cerr << "pufterin: " << e.what() << '\n';
    } catch (const RunError& e) {
        std::cerr << "pufterin: " << e.what() << '\n';
    }
    return 1;
}

}  // namespace headless
