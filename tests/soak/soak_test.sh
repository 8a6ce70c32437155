#!/usr/bin/env bash
# Robot play, checked: soak_test.sh GAME SCRATCH SEED SECONDS
# The robot plays the game on a fresh preference file (the lines it sent are kept in play.txt);
# then a fresh run on the same file reads the store back, and the checker compares it with the
# store at the end of play.
set -euo pipefail
game=$1 scratch=$2 seed=$3 seconds=$4
here=$(cd "$(dirname "$0")" && pwd)
tools=$here/../../tools
rm -rf "$scratch"
mkdir -p "$scratch"
# The sample promotion feed, served on this machine, so that the offer wall and the start and exit
# pictures show what a feed delivers.
python3 "$tools/serve-feed.py" "$here/../../assets/crosspromo/sample-feed" >"$scratch/feed-port" &
feed_server=$!
trap 'kill $feed_server 2>/dev/null || true' EXIT
until [[ -s $scratch/feed-port ]]; do
    kill -0 $feed_server 2>/dev/null || { echo "the feed server did not start" >&2; exit 1; }
    sleep 0.1
done
feed="http://127.0.0.1:$(head -n 1 "$scratch/feed-port")/feed.xml"

if ! python3 "$tools/play-robot.py" --seed "$seed" --seconds "$seconds" \
    --script "$scratch/play.txt" --trace "$scratch/play.jsonl" -- \
    "$game" --headless --seed "$seed" --prefs "$scratch/prefs.db" \
    --feed-url "$feed" --probe-url "$feed"; then
    echo "the game failed on $scratch/play.txt (seed $seed)" >&2
    exit 1
fi
echo prefs >"$scratch/readback.txt"
"$game" --headless --prefs "$scratch/prefs.db" --script "$scratch/readback.txt" \
    --trace "$scratch/readback.jsonl"
python3 "$tools/soak-check.py" --trace "$scratch/play.jsonl" --readback "$scratch/readback.jsonl"
