// Plays two frames of preference writes, then starts a third and never finishes it: the
// durability test kills this process there and checks what the file kept.
//
//   prefs_crash_helper FILE
//
// Prints "committed" once two frames have ended and "pending" once the third frame has written,
// then waits for stdin to close.

#include <unistd.h>
#include <cstdio>

#include "engine/prefs/pref_store.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    engine::PrefStore store(
        argv[1], [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });

    store.SetInt("ScoreOfTheHighes", 1250);
    store.SetFloat("volume", 0.1f);
    store.SetString("player", "Zoë \"the\" popper");
    store.SetInt("doomed", 1);
    store.EndFrame();

    store.SetInt("ScoreOfTheHighes", 1300);
    store.DeleteKey("doomed");
    store.EndFrame();
    std::printf("committed\n");
    std::fflush(stdout);

    store.SetInt("unfinished", 7);
    std::printf("pending\n");
    std::fflush(stdout);

    char byte = 0;
    while (read(STDIN_FILENO, &byte, 1) > 0) {
    }
    return 0;
}
