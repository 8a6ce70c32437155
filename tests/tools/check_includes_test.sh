#!/usr/bin/env bash
# The layer check on small trees: each crossing include below must fail it, and the allowed ones
# must pass. Usage: check_includes_test.sh CHECKER SCRATCH
set -euo pipefail
checker=$1 scratch=$2

# Writes a tree whose one file includes one header, and runs the check on it.
check() {
    local file=$1 header=$2
    rm -rf "$scratch" && mkdir -p "$scratch/$(dirname "$file")"
    printf '#include "%s"\n' "$header" >"$scratch/$file"
    python3 "$checker" --root "$scratch" 2>/dev/null
}

failures=0
expect() {
    local want=$1 file=$2 header=$3 got=0
    check "$file" "$header" || got=$?
    if { [[ $want == pass ]] && ((got != 0)); } || { [[ $want == fail ]] && ((got == 0)); }; then
        echo "expected $file including $header to $want" >&2
        failures=$((failures + 1))
    fi
}

expect fail platform/sdl/window.cpp platform/headless/runner.hpp  # a backend includes a peer
expect fail platform/headless/runner.cpp platform/sdl/window.hpp
expect fail platform/web/page.cpp platform/sdl/window.hpp
expect fail platform/sdl/window.cpp screens/menu_manager.hpp     # a backend sees a game folder
expect fail platform/script/player.cpp app/game_types.hpp        # app/ beyond its interface
expect fail gameplay/baloon.cpp crosspromo/feed.hpp              # the cycle the build once had
expect fail services/toast.cpp gameplay/baloon.hpp
expect fail screens/rate.cpp app/session.hpp                     # components never see app/
expect fail engine/core/world.cpp platform/script/trace.hpp      # the engine sees only itself
expect fail app/session.cpp platform/sdl/window.hpp              # only main.cpp picks a backend
expect pass app/main.cpp platform/sdl/window.hpp
expect pass platform/sdl/window.cpp platform/media/scene_renderer.hpp
expect pass platform/web/page.cpp app/session.hpp
expect pass crosspromo/occasions.cpp screens/menu_manager.hpp
expect pass tests/platform/sdl/window_test.cpp screens/sound_manager.hpp
exit $((failures > 0))
