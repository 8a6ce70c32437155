// Scene files: any text either loads or is refused with a DataError; nothing else may come out of
// the loader (no other exception, no crash, no sanitizer report). The document is loaded with the
// game's own registry, so every component's fields and checks are in play.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/game_types.hpp"
#include "engine/core/world.hpp"
#include "engine/data/codec.hpp"
#include "engine/data/loader.hpp"

namespace {

// The loader itself keeps includes inside the game's data, so a fuzzed include reaches no other
// file of the machine (nor a device that never ends).
const std::filesystem::path kData = std::filesystem::path(PUFTERIN_DATA_DIR) / "scene-data";
const std::filesystem::path kScenes = kData / "scenes";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool registered = [] {
        app::RegisterGameTypes();
        return true;
    }();
    (void)registered;

    // Read as the loader reads a scene file, nesting limit included.
    nlohmann::json document;
    try {
        document = engine::ParseJson(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const nlohmann::json::exception&) {
        return 0;
    }
    engine::World world;
    try {
        engine::LoadSceneJson(world, document, "fuzz.json", kScenes, kData);
    } catch (const engine::DataError&) {
    }
    return 0;
}
