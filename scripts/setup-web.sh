#!/usr/bin/env bash
# Installs what the browser build needs and builds its libraries for WebAssembly.
#
# The browser build links SDL2, SDL2_image (PNG and SVG), SDL2_ttf (FreeType), SDL2_mixer (WAV), libpng,
# zlib, SQLite and pugixml as static wasm32 libraries. They are built once from Debian's own source
# packages (emscripten's ports download from outside and are never used) into a cache outside the
# build tree, keyed by this recipe: change the recipe and the libraries are built again.
# Prints the cache's prefix on its last line. Fast and silent when everything is there.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)

# --- Debian packages: emscripten, the browser for the tests, the tools the library builds need.
packages=(emscripten chromium tcl8.6 dpkg-dev cmake ninja-build make gzip
    nlohmann-json3-dev libcli11-dev fonts-quicksand fonts-dejavu-core)
missing=()
# Node and npm come with emscripten's nodejs on Debian; a machine that has its own node keeps it.
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -ne 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update -qq
    "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# --- Source packages: a deb-src entry for the same suites as the machine's deb entries.
src_list=/etc/apt/sources.list.d/pufterin-deb-src.sources
if ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    tmp=$(mktemp)
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -e "$f" ] || continue
        # Each stanza that lists plain deb becomes a deb-src stanza for the same addresses and suites.
        awk 'BEGIN{RS=""; ORS="\n\n"} /(^|\n)Types:[^\n]*deb([ \n]|$)/ {
                 sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f" >>"$tmp"
    done
    if [ -e /etc/apt/sources.list ]; then
        sed -n 's/^deb \(.*\)$/deb-src \1/p' /etc/apt/sources.list >"$tmp.list"
        [ -s "$tmp.list" ] && "${sudo_cmd[@]}" cp "$tmp.list" /etc/apt/sources.list.d/pufterin-deb-src.list
        rm -f "$tmp.list"
    fi
    [ -s "$tmp" ] && "${sudo_cmd[@]}" cp "$tmp" "$src_list"
    rm -f "$tmp"
    "${sudo_cmd[@]}" apt-get update -qq
fi

# --- Node packages for the browser tests (puppeteer-core drives Debian's chromium; it never downloads one).
if [ ! -d platform/web/test/node_modules/puppeteer-core ]; then
    (cd platform/web/test && npm ci --no-audit --no-fund --loglevel=error)
fi

# --- The libraries, built for WebAssembly once per recipe.
export NODE_PATH=/usr/share/nodejs
# Emscripten keeps its system libraries beside itself; a user who can't write there gets a cache of
# their own (emcc then builds those libraries once, on first use).
[ -w /usr/share/emscripten/cache ] || export EM_CACHE=${XDG_CACHE_HOME:-$HOME/.cache}/pufterin/emscripten-cache
recipe_key=$(sha256sum "$repo/scripts/setup-web.sh" | cut -c1-12)
cache_root=${XDG_CACHE_HOME:-$HOME/.cache}/pufterin/wasm-libs
prefix=$cache_root/$recipe_key
# The build finds the libraries of the current recipe through this link.
current() {
    ln -sfn "$recipe_key" "$cache_root/current"
    echo "$prefix"
}
if [ -f "$prefix/.complete" ]; then
    current
    exit 0
fi

started=$(date +%s)
work=$cache_root/src-$recipe_key
# Builds of earlier recipes are of no more use.
mkdir -p "$cache_root"
find "$cache_root" -mindepth 1 -maxdepth 1 ! -name current -exec rm -rf {} +
mkdir -p "$work" "$prefix"
jobs=${PUFTERIN_JOBS:-8}
log=$work/build.log
echo "Building the WebAssembly libraries into $prefix (log: $log)"

# Fetches a Debian source package and prints its unpacked folder. Security updates sometimes have no
# source on the mirror: then the previous revision is taken.
fetch() {
    local name=$1 dir
    (cd "$work" && mkdir -p "fetch-$name" && cd "fetch-$name" &&
        if ! apt-get source -qq --download-only "$name" >>"$log" 2>&1; then
            local versions
            versions=$(apt-cache showsrc "$name" | sed -n 's/^Version: //p' | sort -u -r)
            for v in $versions; do
                apt-get source -qq --download-only "$name=$v" >>"$log" 2>&1 && break
            done
        fi
        dpkg-source -x --no-check ./*.dsc src >>"$log" 2>&1)
    echo "$work/fetch-$name/src"
}

cmake_wasm() { # source dir, build dir, extra cmake arguments...
    local src=$1 build=$2
    shift 2
    emcmake cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
        -DBUILD_SHARED_LIBS=OFF "$@" >>"$log" 2>&1
    cmake --build "$build" -j"$jobs" >>"$log" 2>&1
    cmake --install "$build" >>"$log" 2>&1
}

step() { echo "  $1 ($(($(date +%s) - started)) s)"; }

trap 'echo "failed; the last lines of $log:" >&2; tail -30 "$log" >&2' ERR

step zlib
src=$(fetch zlib)
(cd "$src" && emconfigure ./configure --static --prefix="$prefix" >>"$log" 2>&1 &&
    emmake make -j"$jobs" libz.a >>"$log" 2>&1 && emmake make install >>"$log" 2>&1)

step libpng
src=$(fetch libpng1.6)
cmake_wasm "$src" "$work/build-png" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DZLIB_ROOT="$prefix" -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include" -DM_LIBRARY=

step freetype
src=$(fetch freetype)
cmake_wasm "$src" "$work/build-freetype" -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_BROTLI=ON \
    -DFT_DISABLE_PNG=ON -DFT_REQUIRE_ZLIB=ON \
    -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"

step SDL2
src=$(fetch libsdl2)
cmake_wasm "$src" "$work/build-sdl2" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF

step SDL2_image
src=$(fetch libsdl2-image)
cmake_wasm "$src" "$work/build-sdl2-image" -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_SAMPLES=OFF \
    -DSDL2IMAGE_BACKEND_STB=OFF -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_SVG=ON -DSDL2IMAGE_DEPS_SHARED=OFF \
    -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JPG=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF \
    -DSDL2IMAGE_BMP=OFF -DSDL2IMAGE_GIF=OFF -DSDL2IMAGE_LBM=OFF -DSDL2IMAGE_PCX=OFF -DSDL2IMAGE_PNM=OFF \
    -DSDL2IMAGE_QOI=OFF -DSDL2IMAGE_TGA=OFF -DSDL2IMAGE_XCF=OFF -DSDL2IMAGE_XPM=OFF -DSDL2IMAGE_XV=OFF \
    -DPNG_PNG_INCLUDE_DIR="$prefix/include" -DPNG_LIBRARY="$prefix/lib/libpng16.a" \
    -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"

step SDL2_ttf
src=$(fetch libsdl2-ttf)
cmake_wasm "$src" "$work/build-sdl2-ttf" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_HARFBUZZ=OFF \
    -DFREETYPE_LIBRARY="$prefix/lib/libfreetype.a" -DFREETYPE_INCLUDE_DIRS="$prefix/include/freetype2"

step SDL2_mixer
src=$(fetch libsdl2-mixer)
cmake_wasm "$src" "$work/build-sdl2-mixer" -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF \
    -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_WAVE=ON -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF \
    -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=OFF \
    -DSDL2MIXER_MP3=OFF -DSDL2MIXER_WAVPACK=OFF

step SQLite
src=$(fetch sqlite3)
mkdir -p "$work/build-sqlite"
(cd "$work/build-sqlite" && "$src/configure" >>"$log" 2>&1 && make -j"$jobs" sqlite3.c >>"$log" 2>&1 &&
    emcc -O2 -c sqlite3.c -o sqlite3.o -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_THREADSAFE=0 \
        -DSQLITE_DEFAULT_WAL_SYNCHRONOUS=1 >>"$log" 2>&1 &&
    emar rcs "$prefix/lib/libsqlite3.a" sqlite3.o && cp sqlite3.h sqlite3ext.h "$prefix/include/")

step pugixml
src=$(fetch pugixml)
cmake_wasm "$src" "$work/build-pugixml" -DPUGIXML_BUILD_TESTS=OFF

step "Google Benchmark"
src=$(fetch benchmark)
cmake_wasm "$src" "$work/build-benchmark" -DBENCHMARK_ENABLE_TESTING=OFF -DBENCHMARK_ENABLE_GTEST_TESTS=OFF \
    -DBENCHMARK_ENABLE_WERROR=OFF -DBENCHMARK_ENABLE_INSTALL=ON -DBENCHMARK_INSTALL_DOCS=OFF -DGIT_VERSION=0.0.0

# Header-only libraries from Debian's development packages.
cp -r /usr/include/nlohmann /usr/include/CLI "$prefix/include/"

rm -rf "$work"
touch "$prefix/.complete"
step done
current
