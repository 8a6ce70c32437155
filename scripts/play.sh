#!/usr/bin/env bash
# Builds the game in release mode (the game alone: no tests, no benchmarks) and starts it. Extra
# arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-debian.sh
cmake --preset release >/dev/null
cmake --build --preset release --target pufterin
exec build/release/app/pufterin "$@"
