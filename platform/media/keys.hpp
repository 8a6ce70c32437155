#pragma once

#include <SDL.h>

#include "platform/media/touch_router.hpp"

namespace media {

// Escape on a keyboard, the back key of an Android phone.
bool IsBackKey(const SDL_Keysym& key);

// A key as the game hears it: the back key goes down with the key and comes up with its release,
// so a held Escape stays down and a quick press between two frames is down and up in the next
// one. The keyboard's repeats while it is held, and every other key, mean nothing to the game.
void RouteKey(const SDL_KeyboardEvent& key, TouchRouter& router);

}  // namespace media
