#!/usr/bin/env bash
# Builds the game's Debian package with CPack.
#
#   tools/package.sh                  configures and builds the release preset, packages it
#   tools/package.sh BUILD_DIR [OUT]  packages an already configured build folder (the packaging
#                                     test packages the tree it was built in this way)
#
# The package lands in OUT (default BUILD_DIR/package/); its path is the last line printed.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -eq 0 ]; then
    scripts/setup-debian.sh
    cmake --preset release
    cmake --build --preset release
    build=build/release
else
    build="$1"
fi
out="${2:-$build/package}"

command -v dpkg-shlibdeps >/dev/null || {
    echo "package: dpkg-shlibdeps is missing (Debian package dpkg-dev; scripts/setup-debian.sh)" >&2
    exit 1
}
rm -rf "$out"
mkdir -p "$out"
out="$(realpath "$out")"
(cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log" 2>&1) || {
    cat "$out/cpack.log" >&2
    exit 1
}
ls "$out"/*.deb
