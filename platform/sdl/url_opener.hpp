#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "engine/system/url_opener.hpp"

namespace sdl {

// Links the game opens go to the desktop's browser (or the phone's store) through SDL_OpenURL,
// which hands the address to the system's opener as one argument, never through a shell. A link
// the system can't open goes to `warn`.
class SdlUrlOpener final : public engine::UrlOpener {
  public:
    using Warn = std::function<void(const std::string&)>;
    explicit SdlUrlOpener(Warn warn) : warn_(std::move(warn)) {}
    void Open(const std::string& url) override;
    // Web pages always; any other scheme when the desktop names an application for it (a phone
    // has its store application for "market").
    bool HandlesScheme(std::string_view scheme) const override;

  private:
    Warn warn_;
    mutable std::map<std::string, bool, std::less<>> handled_;  // asked once a scheme
};

}  // namespace sdl
