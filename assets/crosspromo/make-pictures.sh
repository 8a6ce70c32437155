#!/usr/bin/env bash
# Makes the cross-promotion's PNG pictures from their SVG art, at the size each SVG names:
# the built-in icons and interstitial pictures here, and those of the sample feed. The PNG files
# are kept in the repository; run this again after changing the art. Needs rsvg-convert (Debian
# package librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"
for svg in *.svg sample-feed/icons/*.svg sample-feed/pictures/*.svg; do
    rsvg-convert --format=png --output="${svg%.svg}.png" "$svg"
done
