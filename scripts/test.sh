#!/usr/bin/env bash
# Builds everything (warnings are errors) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-debian.sh
# The layers first: it takes a moment and names the include that crosses them.
tools/check-includes.py
cmake --preset dev
cmake --build --preset dev
ctest --preset dev
scripts/test-web.sh
