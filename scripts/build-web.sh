#!/usr/bin/env bash
# Builds the browser version (its libraries first, once) into build/web/platform/web/site.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-web.sh >/dev/null
export NODE_PATH=/usr/share/nodejs
cmake --preset web >/dev/null
cmake --build --preset web -j"${PUFTERIN_JOBS:-8}"
