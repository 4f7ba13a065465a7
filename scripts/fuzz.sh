#!/bin/sh
# Runs every libFuzzer target of a build for a while, two at a time, each starting from its
# committed seed corpus (left unchanged: new inputs go to a scratch copy). A crash fails the
# run and leaves its input beside the target's log for a regression seed.
# Usage: scripts/fuzz.sh [build folder] [seconds per target]
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build="${1:-$top/build/sanitize}"
seconds="${2:-60}"
work="$build/fuzz-runs"
rm -rf "$work"
mkdir -p "$work"

run_one() {
    name=$1
    mkdir -p "$work/$name/corpus"
    cp "$top/fuzz/corpus/$name"/* "$work/$name/corpus/" 2>/dev/null || true
    if "$build/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 -print_final_stats=1 \
        -artifact_prefix="$work/$name/" "$work/$name/corpus" >"$work/$name/log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$name/log")
        echo "$name: $runs inputs in ${seconds}s, no failure"
    else
        echo "$name: FAILED; input and log in $work/$name/"
        grep -E 'ERROR|SUMMARY|Test unit written' "$work/$name/log" | head -5
        return 1
    fi
}

status=0
set -- $(cd "$top/fuzz" && ls *_fuzz.cpp | sed 's/\.cpp$//')
while [ $# -gt 0 ]; do
    first=$1; shift
    second=""
    if [ $# -gt 0 ]; then second=$1; shift; fi
    run_one "$first" >"$work/$first.result" &
    pid=$!
    if [ -n "$second" ]; then run_one "$second" >"$work/$second.result" || status=1; fi
    wait $pid || status=1
    cat "$work/$first.result"
    [ -z "$second" ] || cat "$work/$second.result"
done
exit $status
