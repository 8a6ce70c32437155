/*
 * Holds the process-wide set of device backends and the gate for opening links. Shared defaults
 * stand in wherever a setter gets null, so the getters have a backend to return from the first
 * call on. OpenUrl checks an address with IsOpenableUrl, then passes it to whichever opener is
 * current.
 */
#include "engine/system/system.hpp"

#include "engine/log/log.hpp"

namespace engine {

namespace {

class LoggingUrlOpener final : public UrlOpener {
  public:
    void Open(const std::string& url) override { Log::Line("No URL opener here for " + url); }
};

DeviceWallClock g_deviceClock;
const FixedCulture g_invariantCulture;
LoggingUrlOpener g_loggingOpener;

}  // namespace

SystemBackends::SystemBackends()
    : wallClock_(&g_deviceClock), culture_(&g_invariantCulture), urlOpener_(&g_loggingOpener) {}

SystemBackends& System() {
    static SystemBackends backends;
    return backends;
}

void SystemBackends::setWallClock(WallClock* clock) {
    wallClock_ = clock ? clock : &g_deviceClock;
}

void SystemBackends::setCulture(const Culture* culture) {
    culture_ = culture ? culture : &g_invariantCulture;
}

void SystemBackends::setUrlOpener(UrlOpener* opener) {
    urlOpener_ = opener ? opener : &g_loggingOpener;
}

// The old backends are read in the initialisers, before the body replaces them. A null argument
// leaves that backend as it is. Nested scopes must end in reverse order, or the wrong set is put
// back.
ScopedSystemBackends::ScopedSystemBackends(WallClock* clock, const Culture* culture,
                                           UrlOpener* opener)
    : clock_(&System().wallClock()), culture_(&System().culture()), opener_(&System().urlOpener()) {
    if (clock) System().setWallClock(clock);
    if (culture) System().setCulture(culture);
    if (opener) System().setUrlOpener(opener);
}

ScopedSystemBackends::~ScopedSystemBackends() {
    System().setWallClock(clock_);
    System().setCulture(culture_);
    System().setUrlOpener(opener_);
}

bool IsOpenableUrl(std::string_view url) {
    static constexpr std::string_view kSchemes[] = {"https://", "market://"};
    bool known = false;
    for (const auto scheme : kSchemes) {
        // A host (or the store's page name) right after the scheme.
        if (url.size() > scheme.size() && url.substr(0, scheme.size()) == scheme) {
            const char first = url[scheme.size()];
            known = (first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z') ||
                    (first >= '0' && first <= '9');
        }
    }
    if (!known) return false;
    for (const char c : url) {
        // Plain char may be signed: without the cast a UTF-8 byte such as 0xC3 could be negative
        // and be refused as a control character.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7f) return false;
    }
    return true;
}

bool OpenUrl(std::string_view url) {
    if (!IsOpenableUrl(url)) {
        Log::Line("Not opening the link " + std::string(url) + ": not a store or web address");
        return false;
    }
    System().urlOpener().Open(std::string(url));
    return true;
}

}  // namespace engine
