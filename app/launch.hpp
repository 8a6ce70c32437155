#pragma once

// What a launch takes by default when the command line leaves it open: the seed, the preference
// file, and the store links a device without the store application can't open.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/options.hpp"
#include "engine/system/url_opener.hpp"

namespace app {

// A new seed for every launch, from the clock and the machine's entropy.
std::uint32_t ClockSeed();

// A folder for a run's preference file, removed when the run ends.
class ScratchFolder {
  public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// Where a run keeps its preferences: --prefs when given; otherwise `playerStore` for a window the
// player plays, and a fresh file in `scratch` for a run a script or a picture drives (headless,
// --script, --screenshot), so that tools and pictures never write into the player's saves.
std::filesystem::path PrefsFile(const Options& options, bool headless,
                                const std::filesystem::path& playerStore,
                                std::optional<ScratchFolder>& scratch);

// Hands links to a device's opener; a store page ("market://details?...") on a device with no
// store application goes to the store's web page with the same query instead (the address the
// game's configuration names).
class StoreLinkOpener final : public engine::UrlOpener {
  public:
    explicit StoreLinkOpener(engine::UrlOpener* device) : device_(device) {}
    void Open(const std::string& url) override;
    bool HandlesScheme(std::string_view scheme) const override;

  private:
    engine::UrlOpener* device_;
};

}  // namespace app
