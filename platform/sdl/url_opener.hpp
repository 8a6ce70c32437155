#pragma once

#include <functional>
#include <string>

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

  private:
    Warn warn_;
};

}  // namespace sdl
