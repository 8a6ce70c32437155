#pragma once

#include <string>
#include <string_view>

namespace engine {

// Opens a link in the device's store application or browser, a backend. The platform hands the
// address to the system as one argument (never through a shell).
class UrlOpener {
  public:
    virtual ~UrlOpener() = default;
    virtual void Open(const std::string& url) = 0;
    // Whether the device has an application for links of `scheme` ("market": the store).
    virtual bool HandlesScheme(std::string_view /*scheme*/) const { return true; }
};

// Whether the game may open `url`: an address of a scheme that the game itself builds (https for
// web pages, market for store pages) with a host or page name right after the scheme, and no
// spaces or control characters.
bool IsOpenableUrl(std::string_view url);

// Opens `url` through the current opener (engine::System()); anything IsOpenableUrl refuses is
// logged and dropped. Returns whether the address went to the opener.
bool OpenUrl(std::string_view url);

}  // namespace engine
