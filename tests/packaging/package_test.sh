#!/usr/bin/env bash
# Packages the build tree BUILD_DIR, unpacks the package into an empty root under SCRATCH (as
# dpkg would install it, without touching this machine) and plays a moment of the Level headless
# from there.
#
#   tests/packaging/package_test.sh BUILD_DIR SCRATCH
set -euo pipefail
build="$(realpath "$1")"
scratch="$2"
source_dir="$(realpath "$(dirname "$0")/../..")"

fail() {
    echo "package test: $*" >&2
    exit 1
}

rm -rf "$scratch"
mkdir -p "$scratch"
scratch="$(realpath "$scratch")"
deb="$("$source_dir/tools/package.sh" "$build" "$scratch/package" | tail -n 1)"
[ -f "$deb" ] || fail "no package built"

# What the package says of itself: the libraries the game links and the fonts it draws with.
depends="$(dpkg-deb -f "$deb" Depends)"
for needed in libsdl2-2.0 libsdl2-image libsdl2-ttf libsdl2-mixer libsqlite3 libcurl libpng16 \
    libpugixml fonts-quicksand; do
    case "$depends" in
        *"$needed"*) ;;
        *) fail "Depends lacks $needed: $depends" ;;
    esac
done

root="$scratch/root"
dpkg-deb -x "$deb" "$root"
for file in usr/bin/pufterin usr/share/pufterin/scene-data/build.json \
    usr/share/pufterin/assets/sprites/title_logo.svg usr/share/pufterin/assets/sounds/BaloonPop.wav \
    usr/share/applications/pufterin.desktop usr/share/icons/hicolor/scalable/apps/pufterin.svg; do
    [ -f "$root/$file" ] || fail "the package lacks /$file"
done
grep -qx 'Exec=pufterin' "$root/usr/share/applications/pufterin.desktop" ||
    fail "the desktop entry does not start pufterin"

game="$root/usr/bin/pufterin"
"$game" --version | grep -qx 'pufterin [0-9][0-9.]*' || fail "--version: $("$game" --version)"
"$game" --help | grep -q -- '--headless' || fail "--help does not list --headless"

# The unpacked Level gets one more object, so that the dump shows which data the game read: the
# copy beside the program, not the source tree this build came from.
level="$root/usr/share/pufterin/scene-data/scenes/Level.json"
sed -i '0,/"objects": \[/s//"objects": [{"name": "UnpackedCopy"},/' "$level"
grep -q UnpackedCopy "$level" || fail "could not mark the unpacked Level"

trace="$scratch/trace.jsonl"
printf 'frames 30\ndump\n' | env -u PUFTERIN_DATA_DIR "$game" --headless --scene Level --seed 7 \
    --script - >"$trace" || fail "the unpacked game failed: $(tail -n 5 "$trace")"
grep -q '"event":"scene-loaded".*"name":"Level"' "$trace" || fail "no Level loaded: $(head -c 600 "$trace")"
grep -q '"event":"dump".*"name":"UnpackedCopy"' "$trace" ||
    fail "the game did not read the data beside the program"
echo "package test: $(basename "$deb") unpacks and plays"
