#pragma once

#include <SDL.h>

#include "platform/media/canvas.hpp"
#include "platform/media/touch_router.hpp"

namespace media {

// Escape on a keyboard, the back key of an Android phone.
bool IsBackKey(const SDL_Keysym& key);

// A key as the game hears it: the back key goes down with the key and comes up with its release,
// so a held Escape stays down and a quick press between two frames is down and up in the next
// one. The keyboard's repeats while it is held, and every other key, mean nothing to the game.
void RouteKey(const SDL_KeyboardEvent& key, TouchRouter& router);

// Where the game's picture lies: the window's size in the mouse's points, its drawable in pixels,
// and the letterboxed view in those pixels.
struct PointerFrame {
    int windowWidth = 0, windowHeight = 0;
    int drawableWidth = 0, drawableHeight = 0;
    View view;
};

// The back key, fingers and the left mouse button as the game hears them, placed in the game's
// screen pixels. The mouse events SDL makes from a finger are dropped, so that no finger counts
// twice. Returns false for every other event, which is the backend's own.
bool RouteInput(const SDL_Event& e, const PointerFrame& frame, TouchRouter& router);

}  // namespace media
