#!/usr/bin/env bash
# Two copies of the game started at the same moment on one new preference file: both keep what
# they write. Several rounds, as the copies race each other differently each time.
#   two_copies_test.sh GAME SCRATCH
set -euo pipefail
game=$1 scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch"
for round in 1 2 3 4 5 6; do
    store=$scratch/round-$round/prefs.db
    mkdir -p "$(dirname "$store")"
    for copy in a b; do
        printf 'pref copy.%s int %d\nframes 3\n' "$copy" "$round" >"$scratch/$copy.txt"
        "$game" --headless --prefs "$store" --script "$scratch/$copy.txt" \
            --trace "$scratch/$copy-$round.jsonl" &
    done
    wait
    echo prefs >"$scratch/readback.txt"
    "$game" --headless --prefs "$store" --script "$scratch/readback.txt" \
        --trace "$scratch/readback-$round.jsonl"
    for copy in a b; do
        if grep -q '"text":"[^"]*not be kept' "$scratch/$copy-$round.jsonl"; then
            echo "round $round: copy $copy ran without the store:" >&2
            grep '"text":"[^"]*not be kept' "$scratch/$copy-$round.jsonl" >&2
            exit 1
        fi
        if ! grep -q "\"copy.$copy\":$round" "$scratch/readback-$round.jsonl"; then
            echo "round $round: what copy $copy wrote is missing:" >&2
            grep '"event":"prefs"' "$scratch/readback-$round.jsonl" >&2
            exit 1
        fi
    done
done
echo "both copies kept their writes in every round"
