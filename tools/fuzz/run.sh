#!/usr/bin/env bash
# Builds the fuzz preset and runs every fuzz target for a bounded time with its seed corpus.
# Fails on the first crash, sanitizer report, leak or timeout; the input that did it is left in
# build/fuzz/findings/<target>/.
#
#   tools/fuzz/run.sh [SECONDS_EACH] [TARGET ...]     (default: 30 seconds, every target)
#   tools/fuzz/run.sh SECONDS in-turn                 one target, a different one for each commit
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds="${1:-30}"
shift || true
all=(scene_json script culture_text png feed)
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all[@]}")
if [ "${targets[*]}" = in-turn ]; then
    # Each commit fuzzes the next target for longer, so that over a few commits every parser
    # gets a run long enough to find what a short one does not.
    turn=$(git rev-list --count HEAD 2>/dev/null || date +%j)
    targets=("${all[$((10#$turn % ${#all[@]}))]}")
fi

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

build=build/fuzz
for target in "${targets[@]}"; do
    # New inputs the fuzzer finds go to a scratch folder, so the corpus in the repo stays as
    # written; a finding goes to findings/ for the test that will hold it.
    scratch="$build/corpus/$target"
    findings="$build/findings/$target"
    mkdir -p "$scratch" "$findings"
    echo "== fuzz_$target: $seconds s"
    status=0
    ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "$build/tools/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$findings/" \
        "$scratch" "tools/fuzz/corpus/$target" >"$build/fuzz_$target.log" 2>&1 || status=$?
    if [ "$status" -ne 0 ]; then
        tail -n 60 "$build/fuzz_$target.log" >&2
        echo "fuzz_$target failed (exit $status); the input is in $findings/" >&2
        exit "$status"
    fi
    grep -E '^stat::number_of_executed_units|^Done' "$build/fuzz_$target.log" || true
done
echo "fuzz: every target ran clean"
