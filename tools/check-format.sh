#!/usr/bin/env bash
# Fails when a C++ file of the repository is not formatted as .clang-format says; prints which.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files '*.cpp' '*.hpp' | xargs clang-format --dry-run -Werror
