#include "platform/media/keys.hpp"

namespace media {

bool IsBackKey(const SDL_Keysym& key) {
    return key.sym == SDLK_ESCAPE || key.sym == SDLK_AC_BACK ||
           key.scancode == SDL_SCANCODE_AC_BACK;
}

void RouteKey(const SDL_KeyboardEvent& key, TouchRouter& router) {
    if (!IsBackKey(key.keysym)) return;
    if (key.type == SDL_KEYDOWN) {
        if (!key.repeat) router.BackDown();
    } else if (key.type == SDL_KEYUP) {
        router.BackUp();
    }
}

}  // namespace media
