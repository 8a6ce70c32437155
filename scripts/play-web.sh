#!/usr/bin/env bash
# Builds the browser version and serves it on this machine, reachable from the local network:
# open the address it prints on a phone on the same network (or on this machine). Ctrl+C stops it.
#   scripts/play-web.sh [--port 8080]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build-web.sh
exec node platform/web/test/serve.mjs build/web/platform/web/site --host 0.0.0.0 "$@"
