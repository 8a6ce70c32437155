#include "platform/sdl/url_opener.hpp"

#include <SDL.h>

namespace sdl {

void SdlUrlOpener::Open(const std::string& url) {
    if (SDL_OpenURL(url.c_str()) != 0 && warn_)
        warn_("can't open the link " + url + ": " + SDL_GetError());
}

}  // namespace sdl
