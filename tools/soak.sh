#!/usr/bin/env bash
# The long soak: robot play in the sanitizer build, checked as the short soak test checks it.
#   tools/soak.sh [GAME-SECONDS [SEED]]      (default: 1800 s, seed 1)
# SOAK_GAME=path/to/pufterin plays an already built sanitizer binary instead of building one.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-1800}
seed=${2:-1}
game=${SOAK_GAME:-}
if [[ -z $game ]]; then
    cmake --preset asan
    cmake --build --preset asan
    game=build/asan/app/pufterin
fi
export SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen
export ASAN_OPTIONS=detect_stack_use_after_return=1:detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
exec tests/soak/soak_test.sh "$game" "${SOAK_SCRATCH:-build/soak}" "$seed" "$seconds"
