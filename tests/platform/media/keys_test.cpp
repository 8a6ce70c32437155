// The back key as the window and the browser hand it to the game: down with the key, up with its
// release.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/media/keys.hpp"

namespace {

using app::InputEvent;

struct Key {
    Uint32 type;
    SDL_Keycode sym;
    SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN;
    bool repeat = false;
};

constexpr Key Down(SDL_Keycode sym) {
    return {SDL_KEYDOWN, sym};
}
constexpr Key Up(SDL_Keycode sym) {
    return {SDL_KEYUP, sym};
}

SDL_KeyboardEvent Event(const Key& key) {
    SDL_KeyboardEvent e{};
    e.type = key.type;
    e.state = key.type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.repeat = key.repeat ? 1 : 0;
    e.keysym.sym = key.sym;
    e.keysym.scancode = key.scancode;
    return e;
}

std::string Seen(const std::vector<InputEvent>& events) {
    std::string out;
    for (const auto& e : events) {
        if (e.kind == InputEvent::Kind::BackDown) out += "down ";
        if (e.kind == InputEvent::Kind::BackUp) out += "up ";
        if (e.kind == InputEvent::Kind::Back) out += "press ";
    }
    return out;
}

TEST(BackKey, GoesDownWithTheKeyAndComesUpWithItsRelease) {
    const Key repeat{SDL_KEYDOWN, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, true};
    const Key phoneByScancode{SDL_KEYDOWN, SDLK_UNKNOWN, SDL_SCANCODE_AC_BACK};
    struct Frame {
        std::vector<Key> keys;  // what came since the frame before
        std::string seen;
    };
    const std::vector<Frame> frames = {
        {{Down(SDLK_ESCAPE)}, "down "},
        // Held: the keyboard's repeats are the same press, and nothing comes up.
        {{repeat, repeat}, ""},
        {{}, ""},
        {{Up(SDLK_ESCAPE)}, "up "},
        // Pressed and let go between two frames: both in the next one.
        {{Down(SDLK_ESCAPE), Up(SDLK_ESCAPE)}, "down up "},
        // The phone's back key, by its key code and by its place on the keyboard.
        {{Down(SDLK_AC_BACK)}, "down "},
        {{Up(SDLK_AC_BACK), phoneByScancode}, "up down "},
        // Other keys mean nothing to the game.
        {{Down(SDLK_RETURN), Up(SDLK_RETURN), Down(SDLK_a), Down(SDLK_BACKSPACE)}, ""},
    };
    media::TouchRouter router;
    int number = 0;
    for (const auto& frame : frames) {
        router.StartFrame();
        for (const auto& key : frame.keys)
            media::RouteKey(Event(key), router);
        EXPECT_EQ(Seen(router.events()), frame.seen) << "frame " << number;
        ++number;
    }
}

}  // namespace
