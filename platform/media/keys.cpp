/*
 * Turns SDL's key, finger and mouse events into calls on a TouchRouter, with places in the view's
 * pixels. RouteInput picks the case by event type; finger places arrive as fractions and mouse
 * places in window points, so each has its own conversion before the view's corner is taken off.
 * Nothing is kept here between events: the caller passes the current PointerFrame with each one.
 */
#include "platform/media/keys.hpp"

namespace media {

namespace {

// A finger's place, 0..1 across the window.
engine::Vec2 FromFinger(const PointerFrame& f, float x, float y) {
    // With a drawable 1000 wide and a view starting at 230, x = 0.5 gives 500 - 230 = 270. A touch
    // on the letterbox lands outside the view's range and is not clamped.
    return {x * static_cast<float>(f.drawableWidth) - static_cast<float>(f.view.x),
            y * static_cast<float>(f.drawableHeight) - static_cast<float>(f.view.y)};
}

// The mouse's place, in the window's points (fewer than its pixels on a high-density screen).
engine::Vec2 FromMouse(const PointerFrame& f, int x, int y) {
    // 800 points over 1600 pixels give 2; a window size of 0 gives 1 instead of a division by
    // zero.
    const float sx = f.windowWidth > 0 ? static_cast<float>(f.drawableWidth) / f.windowWidth : 1.0f;
    const float sy =
        f.windowHeight > 0 ? static_cast<float>(f.drawableHeight) / f.windowHeight : 1.0f;
    return {static_cast<float>(x) * sx - static_cast<float>(f.view.x),
            static_cast<float>(y) * sy - static_cast<float>(f.view.y)};
}

TouchRouter::FingerId FingerOf(const SDL_TouchFingerEvent& e) {
    // Two touch devices may number their fingers alike.
    return e.fingerId * 1000003 + e.touchId;
}

bool IsOwnMouse(Uint32 which) {
    return which != SDL_TOUCH_MOUSEID;
}

}  // namespace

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

bool RouteInput(const SDL_Event& e, const PointerFrame& frame, TouchRouter& router) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            RouteKey(e.key, router);
            return true;
        case SDL_FINGERDOWN:
            router.FingerDown(FingerOf(e.tfinger), FromFinger(frame, e.tfinger.x, e.tfinger.y));
            return true;
        case SDL_FINGERMOTION:
            router.FingerMove(FingerOf(e.tfinger), FromFinger(frame, e.tfinger.x, e.tfinger.y));
            return true;
        case SDL_FINGERUP:
            router.FingerUp(FingerOf(e.tfinger));
            return true;
        case SDL_MOUSEBUTTONDOWN:
            if (IsOwnMouse(e.button.which) && e.button.button == SDL_BUTTON_LEFT)
                router.MouseDown(FromMouse(frame, e.button.x, e.button.y));
            // A dropped mouse event still counts as handled, so the caller does not take it for
            // its own.
            return true;
        case SDL_MOUSEBUTTONUP:
            if (IsOwnMouse(e.button.which) && e.button.button == SDL_BUTTON_LEFT) router.MouseUp();
            return true;
        case SDL_MOUSEMOTION:
            if (IsOwnMouse(e.motion.which))
                router.MouseMove(FromMouse(frame, e.motion.x, e.motion.y));
            return true;
        default:
            return false;
    }
}

}  // namespace media
