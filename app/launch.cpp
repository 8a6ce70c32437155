/*
 * Settles what the command line leaves open: a seed, the preference file and where a store link
 * goes. PrefsFile makes a ScratchFolder only for a driven run without a file of its own, and the
 * caller's optional then owns it. The folder goes with that optional, which must therefore outlast
 * the use of the file.
 */
#include "app/launch.hpp"

#include <unistd.h>

#include <chrono>
#include <random>

#include "app/run_errors.hpp"
#include "services/cutils.hpp"

namespace app {

std::uint32_t ClockSeed() {
    const auto ticks = static_cast<std::uint64_t>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count());
    // Both halves of the tick count go in, since the cast to 32 bits alone drops the upper one.
    std::seed_seq mix{static_cast<std::uint32_t>(ticks), static_cast<std::uint32_t>(ticks >> 32),
                      std::random_device{}()};
    std::uint32_t seed = 0;
    mix.generate(&seed, &seed + 1);
    return seed;
}

ScratchFolder::ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pufterin-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs a writable buffer, which afterwards holds the
    // real name.
    if (!mkdtemp(pattern.data())) throw RunError("can't make a temporary folder");
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    // With an error code, a file system failure is not thrown; an exception leaving a destructor
    // would end the program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path PrefsFile(const Options& options, bool headless,
                                const std::filesystem::path& playerStore,
                                std::optional<ScratchFolder>& scratch) {
    if (options.prefs) return *options.prefs;
    const bool driven = headless || options.screenshot || !options.script.empty();
    if (!driven) return playerStore;
    return scratch.emplace().path() / "prefs.db";
}

void StoreLinkOpener::Open(const std::string& url) {
    if (!device_) return;
    if (const auto page = game::CUtils::StoreWebPage(url);
        !page.empty() && !device_->HandlesScheme("market")) {
        device_->Open(page);
        return;
    }
    device_->Open(url);
}

bool StoreLinkOpener::HandlesScheme(std::string_view scheme) const {
    return device_ && device_->HandlesScheme(scheme);
}

}  // namespace app
