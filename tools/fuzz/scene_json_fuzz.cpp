// Scene files: any text either loads or is refused with a DataError; nothing else may come out of
// the loader (no other exception, no crash, no sanitizer report). The document is loaded with the
// game's own registry, so every component's fields and checks are in play.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

#include "app/game_types.hpp"
#include "engine/core/world.hpp"
#include "engine/data/loader.hpp"

namespace {

const std::filesystem::path kScenes =
    std::filesystem::path(PUFTERIN_DATA_DIR) / "scene-data" / "scenes";

// Includes may only name the game's own template files: a fuzzed name must not send the loader
// to read whatever file of the machine it happens to spell (or a device that never ends).
void KeepKnownIncludes(nlohmann::json& document) {
    static const std::set<std::string> known = [] {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(kScenes / ".." / "templates"))
            names.insert("../templates/" + entry.path().filename().string());
        return names;
    }();
    if (!document.is_object() || !document.contains("include")) return;
    auto& include = document["include"];
    if (!include.is_array()) return;
    nlohmann::json kept = nlohmann::json::array();
    for (const auto& name : include) {
        if (!name.is_string() || known.count(name.get<std::string>())) kept.push_back(name);
    }
    include = std::move(kept);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool registered = [] {
        app::RegisterGameTypes();
        return true;
    }();
    (void)registered;

    auto document = nlohmann::json::parse(data, data + size, nullptr, false);
    if (document.is_discarded()) return 0;
    KeepKnownIncludes(document);
    engine::World world;
    try {
        engine::LoadSceneJson(world, document, "fuzz.json", kScenes);
    } catch (const engine::DataError&) {
    }
    return 0;
}
