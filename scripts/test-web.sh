#!/usr/bin/env bash
# Builds the browser version and tests it in headless chromium, against the native headless game
# of the dev build (scripts/test.sh builds it first).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build-web.sh
export PUFTERIN_SITE=$PWD/build/web/platform/web/site
export PUFTERIN_GAME=$PWD/build/dev/app/pufterin
cd platform/web/test
node --test --test-concurrency=1 game.test.mjs
